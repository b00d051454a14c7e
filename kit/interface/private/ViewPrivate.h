#ifndef _VIEW_PRIVATE_H
#define _VIEW_PRIVATE_H

// Kit-private: the looper side of a view. The view tree, names, modes, labels and colours live
// here and are mirrored to the display; what the user can change lives in the display.

#include <Display.h>
#include <View.h>

#include <string>
#include <vector>

class BViewPrivate
{
public:
	BViewPrivate(BView* view, BRect frame, uint32 resizingMode, uint32 flags);

	BView* fView;
	int32 fId;
	display::ViewKind fKind;
	BRect fFrame; // until the view has a widget; afterwards the display's last answer
	uint32 fResizingMode;
	uint32 fFlags;
	BView* fParent;
	std::vector<BView*> fChildren;
	BWindow* fWindow;
	display::Peer* fPeer;
	bool fIsRoot; // a window's top view; its peer is the window's
	bool fHidden;
	bool fHasColor;
	rgb_color fColor;
	// Accessibility: the name the program gave, the tool tip, and the last text the view
	// shortened with TruncateString, before and after.
	bool fHasAccessibleName;
	std::string fAccessibleName;
	std::string fToolTip;
	std::string fShortenedFrom;
	std::string fShortenedTo;

	// A list's row handles, from the creation of its widget to the list taking them.
	std::vector<display::Row*> fCreatedRows;

	// Gives the view and its descendants to a window; makes their widgets when the parent
	// has one.
	void Attach(BWindow* window);
	void CreatePeers();
	void DestroyPeers();
	BView* FindById(int32 id);
	// The name a screen reader gets: the program's, else the whole of a shortened label, else
	// empty (the display then names the view from what it shows).
	std::string AccessibleName() const;
	// Tells the display the view's name and tool tip again.
	void UpdateAccessible();
};

#endif
