// A file of the program, as in windows/, that reaches for one of the kit's own headers: with the
// program's include paths it must not build. Without a header named it is plain program code,
// which must, with every public header the program may reach for.

#include <KeyStore.h>
#include <MessageRunner.h>
#include <NodeMonitor.h>
#include <TextControl.h>
#include <Window.h>

#ifdef WN_PROBE_HEADER
#include WN_PROBE_HEADER
#endif

int wn_include_probe()
{
	return B_OK;
}
