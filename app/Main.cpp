#include "WnApplication.h"

int main()
{
	WnApplication application;
	application.Run();
	// Not 0 only when a quit no one could answer could not save the state.
	return application.ExitStatus();
}
