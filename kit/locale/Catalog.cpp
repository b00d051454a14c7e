#include <Catalog.h>

// Until the catalogs are read, every text is its own translation.

BCatalog::BCatalog() {}

BCatalog::~BCatalog() {}

const char* BCatalog::GetString(const char* string, const char*, const char*)
{
	return string;
}

status_t BCatalog::InitCheck() const
{
	return B_OK;
}

BCatalog* be_catalog_for_translations()
{
	static BCatalog catalog;
	return &catalog;
}
