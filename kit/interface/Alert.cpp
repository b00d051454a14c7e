#include <Alert.h>

#include <Invoker.h>
#include <Message.h>

#include "Display.h"

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

// Shown in place of a missing label, so that an alert can always be answered.
const char* const kDefaultLabel = "OK";

char* Copy(const char* text)
{
	return strdup(text != NULL ? text : "");
}

// The calling thread of a synchronous Go(), waiting for the display's answer.
struct Waiter
{
	std::mutex mutex;
	std::condition_variable given;
	bool done = false;
	int32 which = -1;
};

} // namespace

BAlert::BAlert(const char* title, const char* text, const char* button0, const char* button1,
               const char* button2, button_width width, alert_type type)
    : fTitle(Copy(title)), fText(Copy(text)), fButtons{NULL, NULL, NULL}, fShortcuts{0, 0, 0},
      fCount(0), fWidth(width), fType(type)
{
	// Labels up to the first missing one, so that an index is the argument's position.
	const char* labels[3] = {button0 != NULL ? button0 : kDefaultLabel, button1, button2};
	for (int32 i = 0; i < 3 && labels[i] != NULL; i++) {
		fButtons[i] = Copy(labels[i]);
		fCount++;
	}
}

BAlert::~BAlert()
{
	free(fTitle);
	free(fText);
	for (int32 i = 0; i < 3; i++)
		free(fButtons[i]);
}

void BAlert::SetShortcut(int32 index, char key)
{
	if (index < 0 || index >= fCount)
		return;
	fShortcuts[index] = key;
}

static display::AlertParams ParamsOf(const char* title, const char* text, char* const* buttons,
                                     const char* shortcuts, int32 count, button_width width,
                                     alert_type type)
{
	display::AlertParams params;
	params.title = title != NULL ? title : "";
	params.text = text != NULL ? text : "";
	for (int32 i = 0; i < count; i++) {
		params.buttons.push_back(buttons[i] != NULL ? buttons[i] : "");
		params.shortcuts.push_back(shortcuts[i]);
	}
	params.width = width;
	params.type = type;
	return params;
}

int32 BAlert::Go()
{
	display::AlertParams params =
	    ParamsOf(fTitle, fText, fButtons, fShortcuts, fCount, fWidth, fType);
	delete this;

	std::shared_ptr<Waiter> waiter = std::make_shared<Waiter>();
	display::AlertShow(params, [waiter](int32 which) {
		std::lock_guard<std::mutex> lock(waiter->mutex);
		waiter->which = which;
		waiter->done = true;
		waiter->given.notify_all();
	});
	// The display always answers: a button, or -1 when it closes.
	std::unique_lock<std::mutex> lock(waiter->mutex);
	waiter->given.wait(lock, [&waiter] { return waiter->done; });
	return waiter->which;
}

status_t BAlert::Go(BInvoker* invoker)
{
	display::AlertParams params =
	    ParamsOf(fTitle, fText, fButtons, fShortcuts, fCount, fWidth, fType);
	delete this;

	// The answer runs on the display thread: Invoke() only posts, and the invoker goes with the
	// answer, once it is given.
	std::shared_ptr<BInvoker> owned(invoker);
	bool shown = display::AlertShow(params, [owned](int32 which) {
		if (which < 0 || owned == nullptr || owned->Message() == NULL)
			return;
		BMessage message(*owned->Message());
		message.AddInt32("which", which);
		owned->Invoke(&message);
	});
	if (!shown)
		return B_NO_INIT;
	return B_OK;
}
