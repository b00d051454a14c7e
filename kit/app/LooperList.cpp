#include "LooperList.h"

#include "LooperPort.h"

#include <mutex>
#include <new>
#include <unordered_map>

namespace {

struct List
{
	std::mutex fMutex;
	std::unordered_map<int32, std::shared_ptr<LooperPort>> fPorts;
	int32 fNextToken = 1;
};

// Never destroyed, so loopers and messengers that outlive static destruction stay safe.
List& TheList()
{
	// In storage of its own, never destroyed: nothing to allocate, nothing to fail.
	alignas(List) static unsigned char storage[sizeof(List)];
	static List* list = new (storage) List;
	return *list;
}

} // namespace

int32 looper_list::Add(const std::shared_ptr<LooperPort>& port)
{
	List& list = TheList();
	std::lock_guard<std::mutex> guard(list.fMutex);
	int32 token = list.fNextToken++;
	list.fPorts[token] = port;
	return token;
}

void looper_list::Remove(int32 token)
{
	List& list = TheList();
	std::lock_guard<std::mutex> guard(list.fMutex);
	list.fPorts.erase(token);
}

std::shared_ptr<LooperPort> looper_list::Find(int32 token)
{
	List& list = TheList();
	std::lock_guard<std::mutex> guard(list.fMutex);
	auto found = list.fPorts.find(token);
	if (found == list.fPorts.end())
		return NULL;
	return found->second;
}

std::shared_ptr<LooperPort> looper_list::FindLooper(const BLooper* looper)
{
	List& list = TheList();
	std::lock_guard<std::mutex> guard(list.fMutex);
	for (const auto& entry : list.fPorts) {
		if (entry.second->fLooper == looper)
			return entry.second;
	}
	return NULL;
}
