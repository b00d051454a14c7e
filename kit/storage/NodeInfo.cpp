/*
 * Stores a node's type string through BNode::WriteAttr, provided the node was usable at
 * construction; the node is only borrowed, so it must outlive this object.
 */
#include "NodeInfo.h"

#include <string.h>

// The shared MIME-info convention: the bare type string, without a terminating zero.
static const char* TYPE_ATTRIBUTE = "mime_type";

BNodeInfo::BNodeInfo(BNode* node) : fNode(NULL), fCStatus(B_BAD_VALUE)
{
	if (node == NULL)
		return;
	fCStatus = node->InitCheck();
	if (fCStatus == B_OK)
		fNode = node;
}

BNodeInfo::~BNodeInfo() {}

status_t BNodeInfo::SetType(const char* type)
{
	if (fCStatus != B_OK)
		return fCStatus;
	if (type == NULL)
		return B_BAD_VALUE;
	size_t length = strlen(type);
	// Leaves room for a terminating zero: 255 characters pass, 256 are refused.
	if (length >= B_MIME_TYPE_LENGTH)
		return B_BAD_VALUE;
	ssize_t written = fNode->WriteAttr(TYPE_ATTRIBUTE, B_MIME_TYPE, 0, type, length);
	if (written < 0)
		return written;
	return (size_t)written == length ? B_OK : B_ERROR;
}
