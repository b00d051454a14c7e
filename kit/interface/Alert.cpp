// Placeholder until the alert window is in: it keeps what it is given, shows nothing, answers
// that nothing was shown, and deletes itself as Go() promises.

#include <Alert.h>

#include <Invoker.h>

#include <cstdlib>
#include <cstring>

static char* copy_of(const char* text)
{
	return text != NULL ? strdup(text) : NULL;
}

BAlert::BAlert(const char* title, const char* text, const char* button0, const char* button1,
               const char* button2, button_width, alert_type type)
    : fTitle(copy_of(title)),
      fText(copy_of(text)), fButtons{copy_of(button0), copy_of(button1), copy_of(button2)},
      fShortcuts{0, 0, 0}, fCount(button2 != NULL   ? 3
                                  : button1 != NULL ? 2
                                                    : 1),
      fType(type)
{
}

BAlert::~BAlert()
{
	free(fTitle);
	free(fText);
	for (char* button : fButtons)
		free(button);
}

void BAlert::SetShortcut(int32 index, char key)
{
	if (index >= 0 && index < fCount)
		fShortcuts[index] = key;
}

char BAlert::Shortcut(int32 index) const
{
	return index >= 0 && index < fCount ? fShortcuts[index] : 0;
}

int32 BAlert::Go()
{
	delete this;
	return -1;
}

status_t BAlert::Go(BInvoker* invoker)
{
	delete invoker;
	delete this;
	return B_ERROR;
}
