#ifndef _SCREEN_H
#define _SCREEN_H

#include <Rect.h>

class BWindow;

// The screen that holds a window (or the main screen). A 1024 by 768 screen has the frame
// (0, 0, 1023, 767).
class BScreen
{
public:
	BScreen();
	BScreen(const BWindow* window);
	~BScreen();

	BRect Frame() const;

private:
	BRect fFrame;
};

#endif
