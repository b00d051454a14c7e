#ifndef _VIEW_H
#define _VIEW_H

#include <Handler.h>
#include <InterfaceDefs.h>
#include <Rect.h>

class BString;
class BWindow;
class BViewPrivate;

namespace display {
struct ViewParams;
}

// A rectangle in a window's view tree. It belongs to the tree from AddChild on and is deleted
// with its parent. Frames are in the parent's coordinates; Bounds() starts at 0, 0.
class BView : public BHandler
{
public:
	BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags);
	virtual ~BView();

	virtual void AddChild(BView* child, BView* before = NULL);
	int32 CountChildren() const;
	BView* ChildAt(int32 index) const;
	BView* Parent() const;
	BWindow* Window() const;

	// A descendant (not the view itself) with that name, depth first; NULL when none.
	BView* FindView(const char* name) const;

	BRect Frame() const;
	BRect Bounds() const;
	void MoveTo(float x, float y);
	void ResizeTo(float width, float height);

	uint32 ResizingMode() const;
	uint32 Flags() const;

	virtual void Hide();
	virtual void Show();
	bool IsHidden() const;

	// Gives the view the keyboard focus of its window, or takes it away (false) when the view
	// has it. A view not yet added to a window is not affected.
	virtual void MakeFocus(bool focus = true);
	// Whether the view has its window's focus (asked of the display).
	bool IsFocus() const;

	void SetViewColor(rgb_color color);
	void Invalidate();

	// What a screen reader says for the view. By default a control is named by its label (by
	// the whole text when the view shortened it with TruncateString), a string view by its
	// text, and a text control by its label where the label shows. A view whose caption is a
	// separate view, or that stands for something it does not show, is named here; NULL goes
	// back to the default.
	void SetAccessibleName(const char* name);
	// A hint shown when the pointer rests on the view; a screen reader reads it as the view's
	// description. NULL or "" removes it.
	void SetToolTip(const char* text);

	// Width of the text in the view's plain font.
	float StringWidth(const char* string) const;
	// Shortens the string in place so that it fits width pixels in the view's font; the removed
	// part is replaced by an ellipsis. A string that fits stays as it is.
	void TruncateString(BString* inOut, uint32 mode, float width) const;

	// Kit-internal.
	BViewPrivate* Private() const { return fPrivate; }

private:
	friend class BViewPrivate;

	BView(const BView&);
	BView& operator=(const BView&);

	// Kit-internal hooks, overridden by the kit's views. The window was given to the view (and
	// to each descendant) when it, or an ancestor, was added to one.
	virtual void AttachedToWindow();
	// Fills in what the view's widget is made with.
	virtual void DescribeWidget(display::ViewParams& params) const;
	// The widget was made; it is about to be destroyed. When a view is deleted, ~BView destroys
	// its widget after the subclass's destructor has run, so only BView's own hook is reached
	// then: a subclass's destructor does what it needs itself.
	virtual void WidgetCreated();
	virtual void WidgetDestroying();
	// The text the view shows as its label, for its default accessible name; NULL for none.
	virtual const char* AccessibleLabel() const;

	BViewPrivate* fPrivate;
};

#endif
