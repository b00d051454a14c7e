/*
 * Forwards the node monitor's free functions to the one shared NodeWatcher, refusing a NULL node
 * first.
 */
#include "NodeMonitor.h"

#include "NodeWatcher.h"

status_t watch_node(const node_ref* node, uint32 flags, BMessenger target)
{
	if (node == NULL)
		return B_BAD_VALUE;
	return NodeWatcher::Default().Watch(*node, flags, target);
}

status_t stop_watching(BMessenger target)
{
	return NodeWatcher::Default().StopWatching(target);
}
