// Feeds every file of the folders (or the files) given to the harness once, as libFuzzer would
// feed its corpus, so that the normal build runs the harness and its seeds as a test.

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv)
{
	std::vector<std::filesystem::path> files;
	for (int i = 1; i < argc; i++) {
		std::error_code error;
		if (std::filesystem::is_directory(argv[i], error)) {
			for (const auto& item : std::filesystem::directory_iterator(argv[i], error)) {
				if (item.is_regular_file())
					files.push_back(item.path());
			}
		} else {
			files.push_back(argv[i]);
		}
	}
	std::sort(files.begin(), files.end());
	if (files.empty()) {
		fprintf(stderr, "no input to replay\n");
		return 1;
	}
	for (const auto& file : files) {
		std::ifstream in(file, std::ios::binary);
		if (!in) {
			fprintf(stderr, "cannot read %s\n", file.c_str());
			return 1;
		}
		std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
		printf("%s (%zu bytes)\n", file.c_str(), data.size());
		fflush(stdout);
		// A copy of its own, as libFuzzer gives, so a read past the end is seen.
		std::vector<uint8_t> copy(data.begin(), data.end());
		static uint8_t nothing;
		LLVMFuzzerTestOneInput(copy.empty() ? &nothing : copy.data(), copy.size());
	}
	printf("%zu inputs replayed\n", files.size());
	return 0;
}
