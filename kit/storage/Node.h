#ifndef _NODE_H
#define _NODE_H

#include <StorageDefs.h>

struct node_ref;

// An open file system node.
class BNode
{
public:
	BNode();
	virtual ~BNode();

	status_t InitCheck() const;
	void Unset();

	// The node's device and number; the node monitor then knows the path it has now.
	status_t GetNodeRef(node_ref* ref) const;

	// Access bits of the node, as chmod takes them.
	status_t SetPermissions(uint32 permissions);

	// Exclusive access among the processes that lock the same node; Lock waits for it. The lock
	// goes with the node object.
	status_t Lock();
	status_t Unlock();
	// Puts what the system holds of the node (a folder: its entries) on the disk.
	status_t Sync();

	// An extended attribute (user namespace); the bytes written or an error.
	ssize_t WriteAttr(const char* name, type_code type, off_t offset, const void* buffer,
	                  size_t length);

protected:
	int fFd;
	status_t fCStatus;

private:
	BNode(const BNode&);
	BNode& operator=(const BNode&);
};

#endif
