#include "NodeInfo.h"

#include <string.h>

// The shared MIME-info convention: the bare type string, without a terminating zero.
static const char* TYPE_ATTRIBUTE = "mime_type";

BNodeInfo::BNodeInfo() : fNode(NULL), fCStatus(B_NO_INIT) {}

BNodeInfo::BNodeInfo(BNode* node) : fNode(NULL), fCStatus(B_NO_INIT)
{
	SetTo(node);
}

BNodeInfo::~BNodeInfo() {}

status_t BNodeInfo::SetTo(BNode* node)
{
	fNode = NULL;
	if (node == NULL)
		return fCStatus = B_BAD_VALUE;
	if (node->InitCheck() != B_OK)
		return fCStatus = node->InitCheck();
	fNode = node;
	return fCStatus = B_OK;
}

status_t BNodeInfo::InitCheck() const
{
	return fCStatus;
}

status_t BNodeInfo::SetType(const char* type)
{
	if (fCStatus != B_OK)
		return fCStatus;
	if (type == NULL)
		return B_BAD_VALUE;
	size_t length = strlen(type);
	if (length >= B_MIME_TYPE_LENGTH)
		return B_BAD_VALUE;
	ssize_t written = fNode->WriteAttr(TYPE_ATTRIBUTE, B_MIME_TYPE, 0, type, length);
	if (written < 0)
		return written;
	return (size_t)written == length ? B_OK : B_ERROR;
}

status_t BNodeInfo::GetType(char* type) const
{
	if (fCStatus != B_OK)
		return fCStatus;
	if (type == NULL)
		return B_BAD_VALUE;
	ssize_t length = fNode->ReadAttr(TYPE_ATTRIBUTE, B_MIME_TYPE, 0, type, B_MIME_TYPE_LENGTH - 1);
	if (length < 0)
		return length;
	type[length] = '\0';
	return B_OK;
}
