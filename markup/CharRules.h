#ifndef CHAR_RULES_H
#define CHAR_RULES_H

// The markup's blanks: tab, carriage return and space; a line feed is not one. Every scan of the
// markup, and IWsRules, takes blanks from here.
inline bool IsMarkupBlank(char c)
{
	return c == '\t' || c == '\r' || c == ' ';
}

// Byte classes for the markup scanner: one scanning routine serves blanks, the key/value
// separator and a closing quote by taking a rule.
class ExCharRules
{
public:
	virtual ~ExCharRules();
	virtual void Initialize();
	virtual bool Accept(char c) = 0;
};

// The markup's blanks (IsMarkupBlank).
class IWsRules : public ExCharRules
{
public:
	virtual bool Accept(char c);
};

// Blanks, and a single "=" per rule object (after construction or Initialize).
class IKeyValueRules : public ExCharRules
{
public:
	IKeyValueRules();
	virtual void Initialize();
	virtual bool Accept(char c);

private:
	bool fEqualsSeen;
};

class ISingleCharRules : public ExCharRules
{
public:
	explicit ISingleCharRules(char c);
	virtual bool Accept(char c);

private:
	char fChar;
};

#endif
