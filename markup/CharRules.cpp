/*
 * Answers byte by byte whether a rule takes a character; only the key/value rule remembers earlier
 * ones.
 */
#include "CharRules.h"

ExCharRules::~ExCharRules() {}

void ExCharRules::Initialize() {}

bool IWsRules::Accept(char c)
{
	return IsMarkupBlank(c);
}

IKeyValueRules::IKeyValueRules() : fEqualsSeen(false) {}

void IKeyValueRules::Initialize()
{
	fEqualsSeen = false;
}

bool IKeyValueRules::Accept(char c)
{
	if (IsMarkupBlank(c))
		return true;
	// For " ==" the answers are true, true, false.
	if (c == '=' && !fEqualsSeen) {
		fEqualsSeen = true;
		return true;
	}
	return false;
}

ISingleCharRules::ISingleCharRules(char c) : fChar(c) {}

bool ISingleCharRules::Accept(char c)
{
	return c == fChar;
}
