#ifndef _WINDOW_PRIVATE_H
#define _WINDOW_PRIVATE_H

// Kit-private: the looper side of a window.

#include <Display.h>
#include <InterfaceDefs.h>
#include <Rect.h>

#include <mutex>
#include <string>
#include <vector>

class BButton;
class BMessage;
class BMenuBar;
class BView;

// Posted by a menu bar to its window: its menus changed and are to be shown.
const uint32 kMirrorMenus = '_kMM';

class BWindowPrivate
{
public:
	display::Peer* fPeer = NULL;
	BView* fRoot = NULL;
	std::string fTitle;
	window_look fLook = B_TITLED_WINDOW_LOOK;
	window_feel fFeel = B_NORMAL_WINDOW_FEEL;
	uint32 fFlags = 0;
	bool fStarted = false; // its thread runs
	bool fHidden = true;
	float fMinWidth = 0, fMaxWidth = 100000, fMinHeight = 0, fMaxHeight = 100000;
	BMenuBar* fKeyMenuBar = NULL;
	BButton* fDefaultButton = NULL;
	bool fListed = false; // among the open windows
	struct Shortcut
	{
		uint32 key;
		uint32 modifiers;
		int32 id;
		BMessage* message;
	};
	std::vector<Shortcut> fShortcuts;

	// What the display last answered about the window (and what the program asked of it
	// since), for when the display is gone: a save made then still writes the real frame.
	// Other loopers ask too (the application saving the state), so a mutex guards them.
	std::mutex fAnswerMutex;
	BRect fFrame;
	bool fMinimized = false;
	bool fActive = false;
	BRect fScreenFrame = BRect(0, 0, 1023, 767);

	template <typename T> T Last(const T& answer)
	{
		std::lock_guard<std::mutex> lock(fAnswerMutex);
		return answer;
	}
	template <typename T> void Remember(T& answer, const T& value)
	{
		std::lock_guard<std::mutex> lock(fAnswerMutex);
		answer = value;
	}
};

#endif
