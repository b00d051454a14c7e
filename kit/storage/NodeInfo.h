#ifndef _NODE_INFO_H
#define _NODE_INFO_H

#include <Node.h>

// The MIME type of a node, kept in its "user.mime_type" extended attribute.
class BNodeInfo
{
public:
	BNodeInfo();
	BNodeInfo(BNode* node);
	virtual ~BNodeInfo();

	status_t SetTo(BNode* node);
	status_t InitCheck() const;

	status_t SetType(const char* type);
	status_t GetType(char* type) const; // type holds at least B_MIME_TYPE_LENGTH bytes

private:
	BNode* fNode;
	status_t fCStatus;
};

#define B_MIME_TYPE_LENGTH 256

#endif
