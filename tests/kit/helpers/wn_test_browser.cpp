// A stand-in for a web browser: records how it was started and ends. The file named by
// WN_TEST_BROWSER_OUT gets, each followed by a zero byte: its process id, its session id, then
// every argument after the program name. It appears whole, by a rename, so a reader never sees
// it half written.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

int main(int argc, char** argv)
{
	const char* out = getenv("WN_TEST_BROWSER_OUT");
	if (out == nullptr)
		return 2;
	std::string record = std::to_string(getpid()) + '\0' + std::to_string(getsid(0)) + '\0';
	for (int i = 1; i < argc; i++)
		record += std::string(argv[i]) + '\0';

	std::string temporary = std::string(out) + ".part";
	FILE* file = fopen(temporary.c_str(), "wb");
	if (file == nullptr)
		return 1;
	bool written = fwrite(record.data(), 1, record.size(), file) == record.size();
	if (fclose(file) != 0 || !written)
		return 1;
	return rename(temporary.c_str(), out) == 0 ? 0 : 1;
}
