// Runs key store calls once each in a process of its own, so that each case starts with the
// Secret Service's library not yet loaded: the calls named as arguments, in order, or else all
// four. With --glib-loop, a thread runs GLib's default main loop meanwhile, as the display's
// Qt event loop does in the program. Prints whether it was loaded before the first call,
// then one line per call: its name, its status and how long it took in milliseconds. Each line
// is out as soon as it is known.
#include <KeyStore.h>

#include <glib.h>
#include <stdio.h>
#include <string.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

static bool secret_library_mapped()
{
	std::ifstream maps("/proc/self/maps");
	std::string line;
	while (std::getline(maps, line)) {
		if (line.find("libsecret-1.so") != std::string::npos)
			return true;
	}
	return false;
}

template <class F> static void timed(int argc, char** argv, const char* name, F call)
{
	bool named = false, asked = false;
	for (int i = 1; i < argc; i++) {
		named = named || argv[i][0] != '-';
		asked = asked || strcmp(argv[i], name) == 0;
	}
	if (!named)
		asked = true;
	if (!asked)
		return;
	auto start = std::chrono::steady_clock::now();
	status_t status = call();
	long elapsed = (long)std::chrono::duration_cast<std::chrono::milliseconds>(
	                   std::chrono::steady_clock::now() - start)
	                   .count();
	printf("%s %d %ld\n", name, (int)status, elapsed);
	fflush(stdout);
}

int main(int argc, char** argv)
{
	for (int i = 1; i < argc; i++) {
		if (strcmp(argv[i], "--glib-loop") == 0)
			std::thread([] { g_main_loop_run(g_main_loop_new(NULL, FALSE)); }).detach();
	}
	printf("loaded-before %d\n", secret_library_mapped() ? 1 : 0);
	fflush(stdout);
	BKeyStore store;
	BPasswordKey key("0123456789abcdef", B_KEY_PURPOSE_GENERIC, "probe key");
	BPasswordKey found;
	timed(argc, argv, "InitCheck", [&] { return store.InitCheck(); });
	timed(argc, argv, "GetKey",
	      [&] { return store.GetKey("probe", B_KEY_TYPE_PASSWORD, "probe key", found); });
	timed(argc, argv, "AddKey", [&] { return store.AddKey("probe", key); });
	timed(argc, argv, "RemoveKey", [&] { return store.RemoveKey("probe", key); });
	return 0;
}
