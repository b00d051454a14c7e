#include "CharRules.h"

ExCharRules::~ExCharRules() {}

void ExCharRules::Initialize() {}

static bool is_blank(char c)
{
	return c == '\t' || c == '\r' || c == ' ';
}

bool IWsRules::Accept(char c)
{
	return is_blank(c);
}

IKeyValueRules::IKeyValueRules() : fEqualsSeen(false) {}

void IKeyValueRules::Initialize()
{
	fEqualsSeen = false;
}

bool IKeyValueRules::Accept(char c)
{
	if (is_blank(c))
		return true;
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
