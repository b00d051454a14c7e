/*
 * Keeps a tree of views and a parallel tree of display widgets, the peers. AddChild() links a
 * child, gives its subtree the window and then makes peers from the top down, provided the parent
 * has one. Frame, visibility, color and names are stored in BViewPrivate and also sent to an
 * existing peer, so CreatePeers() can make a widget from the stored state at any time. A root view
 * is treated apart: its frame comes from the window, and its peer is not moved, hidden or
 * destroyed here.
 */
#include <View.h>

#include <ScrollView.h>
#include <String.h>
#include <Window.h>

#include "DisplayHook.h"
#include "LooperPrivate.h"
#include "ViewPrivate.h"

#include <algorithm>
#include <cstring>
#include <string>

BViewPrivate::BViewPrivate(BView* view, BRect frame, uint32 resizingMode, uint32 flags)
    : fView(view), fId(display::NewId()), fKind(display::VIEW_PLAIN), fFrame(frame),
      fResizingMode(resizingMode), fFlags(flags), fParent(NULL), fWindow(NULL), fPeer(NULL),
      fIsRoot(false), fHidden(false), fHasColor(false), fColor({255, 255, 255, 255}),
      fHasAccessibleName(false)
{
}

// A name the program set wins, even an empty one. Otherwise the whole text is given, but only
// while the label still equals the shortened string: once "A long name" was cut to "A lo...",
// setting a different label ends the match and the result is empty.
std::string BViewPrivate::AccessibleName() const
{
	if (fHasAccessibleName)
		return fAccessibleName;
	const char* label = fView->AccessibleLabel();
	if (label != NULL && !fShortenedTo.empty() && fShortenedTo == label)
		return fShortenedFrom;
	return std::string();
}

void BViewPrivate::UpdateAccessible()
{
	if (fPeer != NULL && !fIsRoot)
		display::ViewSetAccessible(fPeer, AccessibleName(), fToolTip);
}

void BViewPrivate::Attach(BWindow* window)
{
	fWindow = window;
	// The handler is bound to its looper before AttachedToWindow() runs, and a view is attached
	// before its children.
	BLooperPrivate::SetHandlerLooper(fView, window);
	if (window != NULL)
		fView->AttachedToWindow();
	for (BView* child : fChildren)
		child->Private()->Attach(window);
}

void BViewPrivate::CreatePeers()
{
	// Stops when the peer exists or the parent has none yet; CreatePeers() on the parent comes
	// back for its children later.
	if (fPeer != NULL || fParent == NULL || fParent->Private()->fPeer == NULL)
		return;
	display::ViewParams params;
	params.kind = fKind;
	params.id = fId;
	params.frame = fFrame;
	params.resizingMode = fResizingMode;
	params.hidden = fHidden;
	params.hasColor = fHasColor;
	params.color = fColor;
	if (BScrollView* scroll = dynamic_cast<BScrollView*>(fParent)) {
		display::ViewParams scrollSpec;
		static_cast<BView*>(scroll)->DescribeWidget(scrollSpec);
		params.scrollHorizontal = scrollSpec.scrollHorizontal;
		params.scrollVertical = scrollSpec.scrollVertical;
	}
	// A class may change the values set above, but not the accessible name and tool tip, which are
	// filled in after it.
	fView->DescribeWidget(params);
	params.accessibleName = AccessibleName();
	params.toolTip = fToolTip;
	fPeer = display::ViewCreate(fParent->Private()->fPeer, params, &fCreatedRows);
	// fPeer is set before this hook, which may use it, as a menu bar does to show its items.
	fView->WidgetCreated();
	for (BView* child : fChildren)
		child->Private()->CreatePeers();
}

void BViewPrivate::DestroyPeers()
{
	// Children go first, while their parent's widget still exists.
	for (BView* child : fChildren)
		child->Private()->DestroyPeers();
	if (fPeer == NULL || fIsRoot)
		return;
	fView->WidgetDestroying();
	display::ViewDestroy(fPeer);
	fPeer = NULL;
}

BView* BViewPrivate::FindById(int32 id)
{
	if (fId == id)
		return fView;
	for (BView* child : fChildren) {
		if (BView* found = child->Private()->FindById(id))
			return found;
	}
	return NULL;
}

display::Peer* display::PeerOf(const BView* view)
{
	return view != NULL ? view->Private()->fPeer : NULL;
}

BView::BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags)
    : BHandler(name), fPrivate(new BViewPrivate(this, frame, resizingMode, flags))
{
}

BView::~BView()
{
	// Unlinked first, so the parent no longer finds or deletes this view while it goes.
	if (BView* parent = fPrivate->fParent) {
		std::vector<BView*>& siblings = parent->Private()->fChildren;
		siblings.erase(std::find(siblings.begin(), siblings.end(), this));
		fPrivate->fParent = NULL;
	}
	fPrivate->DestroyPeers();
	// A range loop would break here, because the list shrinks with each delete.
	while (!fPrivate->fChildren.empty()) {
		BView* child = fPrivate->fChildren.back();
		delete child; // takes itself out of the list
	}
	delete fPrivate;
}

void BView::AddChild(BView* child, BView* before)
{
	if (child == NULL || child->Private()->fParent != NULL)
		return;
	std::vector<BView*>& children = fPrivate->fChildren;
	// With before NULL or not a child of this view, find gives end() and the child is appended.
	auto at = std::find(children.begin(), children.end(), before);
	children.insert(at, child);
	child->Private()->fParent = this;
	child->Private()->Attach(fPrivate->fWindow);
	child->Private()->CreatePeers();
}

int32 BView::CountChildren() const
{
	return (int32)fPrivate->fChildren.size();
}

BView* BView::ChildAt(int32 index) const
{
	if (index < 0 || index >= CountChildren())
		return NULL;
	return fPrivate->fChildren[index];
}

BView* BView::Parent() const
{
	BView* parent = fPrivate->fParent;
	// The root view is kept from callers, so a view directly below it reports no parent.
	if (parent != NULL && parent->Private()->fIsRoot)
		return NULL;
	return parent;
}

BWindow* BView::Window() const
{
	return fPrivate->fWindow;
}

// Searches depth first, so a match deep inside an earlier child wins over a later direct child.
BView* BView::FindView(const char* name) const
{
	if (name == NULL)
		return NULL;
	for (BView* child : fPrivate->fChildren) {
		if (child->Name() != NULL && strcmp(child->Name(), name) == 0)
			return child;
		if (BView* found = child->FindView(name))
			return found;
	}
	return NULL;
}

BRect BView::Frame() const
{
	if (fPrivate->fPeer != NULL && !fPrivate->fIsRoot) {
		// Kept, for when the display is gone.
		fPrivate->fFrame = display::ViewFrame(fPrivate->fPeer, fPrivate->fFrame);
		return fPrivate->fFrame;
	}
	if (fPrivate->fIsRoot && fPrivate->fWindow != NULL)
		return fPrivate->fWindow->Bounds();
	return fPrivate->fFrame;
}

// The frame's size with its origin at 0: (10, 20, 109, 69) gives (0, 0, 99, 49).
BRect BView::Bounds() const
{
	BRect frame = Frame();
	return BRect(0, 0, frame.Width(), frame.Height());
}

void BView::MoveTo(float x, float y)
{
	BRect frame = Frame();
	frame.OffsetTo(x, y);
	fPrivate->fFrame = frame;
	if (fPrivate->fPeer != NULL && !fPrivate->fIsRoot)
		display::ViewSetFrame(fPrivate->fPeer, frame);
}

// Takes distances between edges, not pixel counts: ResizeTo(99, 49) covers 100 by 50 pixels.
void BView::ResizeTo(float width, float height)
{
	BRect frame = Frame();
	frame.right = frame.left + width;
	frame.bottom = frame.top + height;
	fPrivate->fFrame = frame;
	if (fPrivate->fPeer != NULL && !fPrivate->fIsRoot)
		display::ViewSetFrame(fPrivate->fPeer, frame);
}

uint32 BView::ResizingMode() const
{
	return fPrivate->fResizingMode;
}

uint32 BView::Flags() const
{
	return fPrivate->fFlags;
}

void BView::Hide()
{
	// Calls are not counted: two of Hide() are undone by one Show().
	if (fPrivate->fHidden)
		return;
	fPrivate->fHidden = true;
	if (fPrivate->fPeer != NULL && !fPrivate->fIsRoot)
		display::ViewSetHidden(fPrivate->fPeer, true);
}

void BView::Show()
{
	if (!fPrivate->fHidden)
		return;
	fPrivate->fHidden = false;
	if (fPrivate->fPeer != NULL && !fPrivate->fIsRoot)
		display::ViewSetHidden(fPrivate->fPeer, false);
}

bool BView::IsHidden() const
{
	return fPrivate->fHidden;
}

void BView::MakeFocus(bool focus)
{
	if (fPrivate->fPeer != NULL && !fPrivate->fIsRoot)
		display::ViewMakeFocus(fPrivate->fPeer, focus);
}

bool BView::IsFocus() const
{
	return fPrivate->fPeer != NULL && !fPrivate->fIsRoot && display::ViewIsFocus(fPrivate->fPeer);
}

void BView::SetViewColor(rgb_color color)
{
	fPrivate->fHasColor = true;
	fPrivate->fColor = color;
	if (fPrivate->fPeer != NULL && !fPrivate->fIsRoot)
		display::ViewSetColor(fPrivate->fPeer, color);
}

void BView::Invalidate()
{
	// Widgets repaint themselves when what they show changes.
}

void BView::SetAccessibleName(const char* name)
{
	// NULL takes the name back, while an empty string is kept as a set name.
	fPrivate->fHasAccessibleName = name != NULL;
	fPrivate->fAccessibleName = name != NULL ? name : "";
	fPrivate->UpdateAccessible();
}

void BView::SetToolTip(const char* text)
{
	fPrivate->fToolTip = text != NULL ? text : "";
	fPrivate->UpdateAccessible();
}

float BView::StringWidth(const char* string) const
{
	return display::StringWidth(string);
}

void BView::AttachedToWindow() {}

void BView::DescribeWidget(display::ViewParams& params) const
{
	(void)params;
}

void BView::WidgetCreated() {}

void BView::WidgetDestroying() {}

const char* BView::AccessibleLabel() const
{
	return NULL;
}

void BView::TruncateString(BString* inOut, uint32 mode, float width) const
{
	(void)mode; // the program cuts only at the end
	if (inOut == NULL)
		return;
	std::string text(inOut->String(), inOut->Length());
	std::string result = display::TruncateEnd(text, width);
	// Nothing was cut, so the string and the remembered pair stay as they are.
	if (result == text)
		return;
	inOut->SetTo(result.c_str());
	// A label made of it is named by the whole text.
	fPrivate->fShortenedFrom = text;
	fPrivate->fShortenedTo = result;
}
