#ifndef _NODE_INFO_H
#define _NODE_INFO_H

#include <Node.h>

// The MIME type of a node, kept in its "user.mime_type" extended attribute.
class BNodeInfo
{
public:
	BNodeInfo(BNode* node);
	virtual ~BNodeInfo();

	status_t SetType(const char* type);

private:
	BNodeInfo(const BNodeInfo&);
	BNodeInfo& operator=(const BNodeInfo&);

	BNode* fNode;
	status_t fCStatus;
};

#define B_MIME_TYPE_LENGTH 256

#endif
