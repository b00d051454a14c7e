#ifndef TEST_STREAMS_H
#define TEST_STREAMS_H

#include <DataIO.h>

#include <initializer_list>
#include <string.h>
#include <string>
#include <utility>
#include <vector>

#include "WnXmlStream.h"
#include "string_vec.h"

// A growing stream that accepts only the first limit bytes; every later write gets result.
class FailingIO : public BMallocIO
{
public:
	FailingIO(size_t limit, ssize_t result) : fLimit(limit), fResult(result) {}

	virtual ssize_t WriteAt(off_t position, const void* buffer, size_t size)
	{
		if (BufferLength() + size > fLimit)
			return fResult;
		return BMallocIO::WriteAt(position, buffer, size);
	}

private:
	size_t fLimit;
	ssize_t fResult;
};

// A growing stream that remembers its first failed write, as the program's document does.
class DocumentIO : public BMallocIO
{
public:
	virtual ssize_t WriteAt(off_t position, const void* buffer, size_t size)
	{
		if (fFailed)
			return B_NO_MEMORY;
		ssize_t result = BMallocIO::WriteAt(position, buffer, size);
		if (result != (ssize_t)size)
			fFailed = true;
		return result;
	}

	bool fFailed = false;
};

// A stream whose reads fail.
class BrokenReadIO : public BMallocIO
{
public:
	virtual ssize_t ReadAt(off_t, void*, size_t) { return B_IO_ERROR; }
};

inline std::string contents(const BMallocIO& io)
{
	return std::string(static_cast<const char*>(io.Buffer()), io.BufferLength());
}

// A read-only stream over a copy of text, with its markup stream.
struct TextSource
{
	explicit TextSource(const std::string& text)
	    : bytes(text), io(bytes.data(), bytes.size()), stream(&io)
	{
	}

	std::string bytes;
	BMemoryIO io;
	WnXmlStream stream;
};

// Owns heap strings put into a vector, for handing to the writer.
struct Attributes
{
	Attributes() {}
	Attributes(std::initializer_list<std::pair<const char*, const char*>> pairs)
	{
		for (const auto& pair : pairs)
			Add(pair.first, pair.second);
	}
	~Attributes()
	{
		FreeVector(names);
		FreeVector(values);
	}
	void Add(const char* name, const char* value)
	{
		names.Append(strdup(name));
		values.Append(strdup(value));
	}

	string_vec names;
	string_vec values;
};

typedef std::vector<std::pair<std::string, std::string>> Pairs;

inline Pairs pairs_of(string_vec& names, string_vec& values)
{
	Pairs pairs;
	for (int32 i = 0; i < names.Count() && i < values.Count(); i++)
		pairs.emplace_back(names[i], values[i]);
	return pairs;
}

#endif
