#include "OS.h"

#include <pthread.h>
#include <stdlib.h>
#include <string.h>

#include <mutex>

// Every thread spawned and not yet waited for, in a list of blocks from malloc: spawning is
// what a failed allocation must be able to refuse, with a status.
namespace {

struct ThreadRecord
{
	thread_id id;
	thread_func function;
	void* data;
	pthread_t thread;
	bool started;
	status_t result;
	char name[16];
	ThreadRecord* next;
};

std::mutex sMutex;
ThreadRecord* sThreads = NULL;
thread_id sLastId = 0;

// Under sMutex.
ThreadRecord* find_thread(thread_id id)
{
	for (ThreadRecord* record = sThreads; record != NULL; record = record->next) {
		if (record->id == id)
			return record;
	}
	return NULL;
}

void* run_thread(void* argument)
{
	ThreadRecord* record = static_cast<ThreadRecord*>(argument);
	// Read once: the record stays until the thread has been waited for.
	status_t result = record->function(record->data);
	record->result = result;
	return NULL;
}

} // namespace

thread_id spawn_thread(thread_func function, const char* name, int32, void* data)
{
	if (function == NULL)
		return B_BAD_VALUE;
	ThreadRecord* record = static_cast<ThreadRecord*>(calloc(1, sizeof(ThreadRecord)));
	if (record == NULL)
		return B_NO_MEMORY;
	record->function = function;
	record->data = data;
	if (name != NULL)
		strncpy(record->name, name, sizeof(record->name) - 1);
	std::lock_guard<std::mutex> guard(sMutex);
	// Ids go up and wrap past the largest to 1 again, skipping any still in use.
	do {
		sLastId = sLastId == INT32_MAX ? 1 : sLastId + 1;
	} while (find_thread(sLastId) != NULL);
	record->id = sLastId;
	record->next = sThreads;
	sThreads = record;
	return record->id;
}

status_t resume_thread(thread_id id)
{
	std::lock_guard<std::mutex> guard(sMutex);
	ThreadRecord* record = find_thread(id);
	if (record == NULL || record->started)
		return B_BAD_VALUE;
	if (pthread_create(&record->thread, NULL, run_thread, record) != 0) {
		record->result = B_NO_MEMORY;
		return B_NO_MEMORY;
	}
	record->started = true;
	pthread_setname_np(record->thread, record->name);
	return B_OK;
}

status_t wait_for_thread(thread_id id, status_t* returnValue)
{
	ThreadRecord* record = NULL;
	{
		std::lock_guard<std::mutex> guard(sMutex);
		for (ThreadRecord** link = &sThreads; *link != NULL; link = &(*link)->next) {
			if ((*link)->id == id) {
				record = *link;
				*link = record->next;
				break;
			}
		}
	}
	if (record == NULL)
		return B_BAD_VALUE;
	if (record->started)
		pthread_join(record->thread, NULL);
	else if (record->result == B_OK)
		record->result = B_INTERRUPTED;
	if (returnValue != NULL)
		*returnValue = record->result;
	free(record);
	return B_OK;
}
