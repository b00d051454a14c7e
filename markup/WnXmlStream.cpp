// The markup stream: its helpers, made and freed, and the indentation that both of its
// directions share. The writer and the reader are in files of their own.

#include "WnXmlStream.h"

#include <new>
#include <stdlib.h>
#include <string.h>

WnXmlStream::WnXmlStream(BPositionIO* stream)
    : fBlankRule(new (std::nothrow) IWsRules), fTabs(0), fStream(stream),
      fReader(new (std::nothrow) IReadUpTo(stream)), fTag(NULL), fTagSize(0), fSkip(0),
      fBatching(false), fBatchFailed(false), fBatched(0), fBatchTabs(0), fTerminator(NULL),
      fTerminatorSize(0)
{
	fSplit.SetReport(&fReport);
}

WnXmlStream::~WnXmlStream()
{
	free(fTerminator);
	free(fTag);
	delete fReader;
	delete fBlankRule;
}

status_t WnXmlStream::InitCheck() const
{
	if (fBlankRule == NULL || fReader == NULL)
		return B_NO_MEMORY;
	return B_OK;
}

void WnXmlStream::PushTab()
{
	fTabs++;
}

void WnXmlStream::PopTab()
{
	if (fTabs > 0)
		fTabs--;
}

int32 WnXmlStream::Version() const
{
	return 19991013;
}
