// entry_ref: a folder's path and a leaf name. In kit_core, so that messages can carry refs.

#include <Entry.h>

#include <stdlib.h>
#include <string.h>

entry_ref::entry_ref() : directory(NULL), name(NULL) {}

// Both pointers must be NULL first, because set() frees what they hold.
entry_ref::entry_ref(const char* directoryPath, const char* leaf) : directory(NULL), name(NULL)
{
	set(directoryPath, leaf);
}

entry_ref::entry_ref(const entry_ref& other) : directory(NULL), name(NULL)
{
	set(other.directory, other.name);
}

entry_ref::~entry_ref()
{
	free(directory);
	free(name);
}

entry_ref& entry_ref::operator=(const entry_ref& other)
{
	if (this != &other)
		set(other.directory, other.name);
	return *this;
}

bool entry_ref::operator==(const entry_ref& other) const
{
	// strcmp() cannot take NULL. Two empty refs are equal; an empty and a filled one are not.
	if (directory == NULL || other.directory == NULL || name == NULL || other.name == NULL)
		return directory == other.directory && name == other.name;
	return strcmp(directory, other.directory) == 0 && strcmp(name, other.name) == 0;
}

status_t entry_ref::set(const char* directoryPath, const char* leaf)
{
	// Both copies are made before the old strings are freed, so the arguments may point into this
	// ref, as in set(ref.directory, "b").
	char* newDirectory = directoryPath != NULL ? strdup(directoryPath) : NULL;
	char* newName = leaf != NULL ? strdup(leaf) : NULL;
	free(directory);
	free(name);
	directory = newDirectory;
	name = newName;
	// A NULL argument is no failure, only a copy that could not be made; then both go, so that no
	// half-filled ref remains.
	if ((directoryPath != NULL && newDirectory == NULL) || (leaf != NULL && newName == NULL)) {
		free(directory);
		free(name);
		directory = NULL;
		name = NULL;
		return B_NO_MEMORY;
	}
	return B_OK;
}

status_t entry_ref::set_name(const char* leaf)
{
	// Unlike set(), running out of memory here leaves the old name in place.
	char* newName = leaf != NULL ? strdup(leaf) : NULL;
	if (leaf != NULL && newName == NULL)
		return B_NO_MEMORY;
	free(name);
	name = newName;
	return B_OK;
}
