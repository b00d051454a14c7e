#include "WnApplication.h"

int main()
{
	WnApplication application;
	application.Run();
	return 0;
}
