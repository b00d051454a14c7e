#ifndef _LOOPER_LIST_H
#define _LOOPER_LIST_H

// Kit-private: every looper that is registered, by token. Messengers and the display reach
// loopers only through it, so a token outlives its looper safely.

#include <SupportDefs.h>

#include <memory>

class BLooper;
struct LooperPort;

namespace looper_list {

// Registers the port under a new token, unique over the whole run of the process.
int32 Add(const std::shared_ptr<LooperPort>& port);
void Remove(int32 token);
// NULL once the token's looper is unregistered.
std::shared_ptr<LooperPort> Find(int32 token);
// The port of a registered looper, found by its address alone: the looper itself is never
// touched, so a pointer kept across its deletion is safe to ask about. NULL when none.
std::shared_ptr<LooperPort> FindLooper(const BLooper* looper);

} // namespace looper_list

#endif
