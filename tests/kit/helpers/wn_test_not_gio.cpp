// Found under GIO's library name by a launch test: a library, but not GIO.
extern "C" int wn_test_not_gio(void)
{
	return 0;
}
