#include <KeyStore.h>

#include <dlfcn.h>
#include <stdlib.h>

// GIO's declarations give the types of the functions looked up below; nothing of GIO is
// linked.
#include <gio/gio.h>

// libsecret is loaded by the first call, not linked: a start does not pay for it and the
// libraries it brings, and a system without it simply has no key store. Its few types used
// here are written out as its stable ABI lays them out; its objects are opaque.
namespace {

struct SchemaAttribute
{
	const char* name;
	int type; // 0: a string
};

struct Schema
{
	const char* name;
	int flags; // 0: items match the schema's name as well
	SchemaAttribute attributes[32];
	int reserved;
	void* reserved1;
	void* reserved2;
	void* reserved3;
	void* reserved4;
	void* reserved5;
	void* reserved6;
	void* reserved7;
};

enum
{
	SERVICE_OPEN_SESSION = 1 << 1,
};

enum
{
	SEARCH_NONE = 0,
	SEARCH_UNLOCK = 1 << 2,
	SEARCH_LOAD_SECRETS = 1 << 3,
};

// libsecret's error for an action on a locked collection or item.
const gint SECRET_ERROR_IS_LOCKED = 2;

const char* KEYRING_ATTRIBUTE = "keyring";
const char* IDENTIFIER_ATTRIBUTE = "identifier";
const char* SECONDARY_ATTRIBUTE = "secondary-identifier";
const char* PURPOSE_ATTRIBUTE = "purpose";

// The kit's own kind of item; its name is stored with every item and matched by every search,
// so items that other programs stored under the same attribute names are never touched.
const Schema KEY_SCHEMA = {"kit.PasswordKey",
                           0,
                           {{KEYRING_ATTRIBUTE, 0},
                            {IDENTIFIER_ATTRIBUTE, 0},
                            {SECONDARY_ATTRIBUTE, 0},
                            {PURPOSE_ATTRIBUTE, 0}},
                           0,
                           NULL,
                           NULL,
                           NULL,
                           NULL,
                           NULL,
                           NULL,
                           NULL};

// The user's default collection.
const char* DEFAULT_COLLECTION = "default";

// How long the Secret Service has to show that it is there. One that is answers at once, or
// once the bus has started it; without this, one that hangs would hold every call up for
// D-Bus's default 25 seconds, twice while libsecret opens it.
const gint kReachMilliseconds = 5000;

struct SecretFunctions
{
	GType (*serviceGetType)() = NULL;
	void* (*serviceOpenSync)(GType type, const char* busName, int flags, GCancellable*,
	                         GError**) = NULL;
	GList* (*serviceSearchSync)(void* service, const Schema*, GHashTable* attributes, int flags,
	                            GCancellable*, GError**) = NULL;
	gboolean (*serviceStoreSync)(void* service, const Schema*, GHashTable* attributes,
	                             const char* collection, const char* label, void* value,
	                             GCancellable*, GError**) = NULL;
	gboolean (*serviceClearSync)(void* service, const Schema*, GHashTable* attributes,
	                             GCancellable*, GError**) = NULL;
	GHashTable* (*itemGetAttributes)(void* item) = NULL;
	void* (*itemGetSecret)(void* item) = NULL;
	void* (*valueNew)(const char* secret, gssize length, const char* contentType) = NULL;
	const char* (*valueGet)(void* value, gsize* length) = NULL;
	void (*valueUnref)(void* value) = NULL;
	// From GObject and GIO, which libsecret brings with it.
	decltype(&g_object_unref) objectUnref = NULL;
	decltype(&g_bus_get_sync) busGetSync = NULL;
	decltype(&g_dbus_connection_set_exit_on_close) setExitOnClose = NULL;
	decltype(&g_dbus_connection_call_sync) callSync = NULL;
	bool loaded = false;
};

template <class F> bool find(void* library, const char* name, F* function)
{
	*function = (F)dlsym(library, name);
	return *function != NULL;
}

// Loaded once for the process and never closed (GObject types stay registered). NULL when
// libsecret or one of its functions cannot be had.
const SecretFunctions* secret_functions()
{
	static const SecretFunctions functions = [] {
		SecretFunctions found;
		void* secret = dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_LOCAL);
		if (secret == NULL)
			return found;
		found.loaded = find(secret, "secret_service_get_type", &found.serviceGetType) &&
		               find(secret, "secret_service_open_sync", &found.serviceOpenSync) &&
		               find(secret, "secret_service_search_sync", &found.serviceSearchSync) &&
		               find(secret, "secret_service_store_sync", &found.serviceStoreSync) &&
		               find(secret, "secret_service_clear_sync", &found.serviceClearSync) &&
		               find(secret, "secret_item_get_attributes", &found.itemGetAttributes) &&
		               find(secret, "secret_item_get_secret", &found.itemGetSecret) &&
		               find(secret, "secret_value_new", &found.valueNew) &&
		               find(secret, "secret_value_get", &found.valueGet) &&
		               find(secret, "secret_value_unref", &found.valueUnref) &&
		               find(secret, "g_object_unref", &found.objectUnref) &&
		               find(secret, "g_bus_get_sync", &found.busGetSync) &&
		               find(secret, "g_dbus_connection_set_exit_on_close", &found.setExitOnClose) &&
		               find(secret, "g_dbus_connection_call_sync", &found.callSync);
		return found;
	}();
	return functions.loaded ? &functions : NULL;
}

bool in_domain(const GError* error, const char* domain)
{
	return error->domain == g_quark_try_string(domain);
}

// What a failure of libsecret means to the caller.
status_t status_for(const GError* error)
{
	if (in_domain(error, "g-io-error-quark") && error->code != G_IO_ERROR_CANCELLED &&
	    error->code != G_IO_ERROR_DBUS_ERROR) {
		// The bus cannot be reached: no address, no socket, refused, closed.
		return B_NO_INIT;
	}
	if (in_domain(error, "g-dbus-error-quark")) {
		switch (error->code) {
		case G_DBUS_ERROR_SERVICE_UNKNOWN:
		case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
		case G_DBUS_ERROR_NO_REPLY:
		case G_DBUS_ERROR_NO_SERVER:
		case G_DBUS_ERROR_DISCONNECTED:
			return B_NO_INIT;
		default:
			// The bus could not start a service it knows of.
			if (error->code >= G_DBUS_ERROR_SPAWN_EXEC_FAILED &&
			    error->code <= G_DBUS_ERROR_SPAWN_NO_MEMORY)
				return B_NO_INIT;
			return B_ERROR;
		}
	}
	if (in_domain(error, "secret-error") && error->code == SECRET_ERROR_IS_LOCKED)
		return B_NOT_ALLOWED;
	return B_ERROR;
}

// The attributes of a search or an item: borrowed strings.
class Attributes
{
public:
	Attributes() : fTable(g_hash_table_new(g_str_hash, g_str_equal)) {}
	~Attributes() { g_hash_table_unref(fTable); }
	void Set(const char* name, const char* value)
	{
		g_hash_table_insert(fTable, (gpointer)name, (gpointer)(value != NULL ? value : ""));
	}
	GHashTable* Table() const { return fTable; }

private:
	Attributes(const Attributes&);
	Attributes& operator=(const Attributes&);

	GHashTable* fTable;
};

// One call's connection to the Secret Service. Each call opens its own: libsecret's shared
// one would keep talking to a keyring daemon that has since been replaced.
class Connection
{
public:
	Connection() : fFunctions(secret_functions()), fBus(NULL), fService(NULL), fStatus(B_NO_INIT)
	{
		if (fFunctions == NULL)
			return;
		GError* error = NULL;
		fBus = fFunctions->busGetSync(G_BUS_TYPE_SESSION, NULL, &error);
		if (fBus == NULL) {
			fStatus = status_for(error);
			g_error_free(error);
			return;
		}
		// A bus that goes away ends the calls on it, not the process (GDBus would raise
		// SIGTERM otherwise).
		fFunctions->setExitOnClose(fBus, FALSE);
		GVariant* reply =
		    fFunctions->callSync(fBus, "org.freedesktop.secrets", "/org/freedesktop/secrets",
		                         "org.freedesktop.DBus.Peer", "Ping", NULL, NULL,
		                         G_DBUS_CALL_FLAGS_NONE, kReachMilliseconds, NULL, &error);
		if (reply == NULL) {
			fStatus = status_for(error);
			g_error_free(error);
			return;
		}
		g_variant_unref(reply);
		fService = fFunctions->serviceOpenSync(fFunctions->serviceGetType(), NULL,
		                                       SERVICE_OPEN_SESSION, NULL, &error);
		if (fService == NULL) {
			fStatus = status_for(error);
			g_error_free(error);
			return;
		}
		fStatus = B_OK;
	}
	~Connection()
	{
		if (fService != NULL)
			fFunctions->objectUnref(fService);
		if (fBus != NULL)
			fFunctions->objectUnref(fBus);
	}

	status_t Status() const { return fStatus; }
	const SecretFunctions* Functions() const { return fFunctions; }
	void* Service() const { return fService; }

	// The items that match, unlocked and with their secrets when asked; NULL for none. Their
	// list goes with FreeItems.
	status_t Search(const Attributes& attributes, int flags, GList** items)
	{
		GError* error = NULL;
		*items = fFunctions->serviceSearchSync(fService, &KEY_SCHEMA, attributes.Table(), flags,
		                                       NULL, &error);
		if (error != NULL) {
			status_t status = status_for(error);
			g_error_free(error);
			FreeItems(*items);
			*items = NULL;
			return status;
		}
		return B_OK;
	}
	void FreeItems(GList* items) { g_list_free_full(items, fFunctions->objectUnref); }

private:
	Connection(const Connection&);
	Connection& operator=(const Connection&);

	const SecretFunctions* fFunctions;
	GDBusConnection* fBus;
	void* fService;
	status_t fStatus;
};

BKeyPurpose purpose_from(const char* text)
{
	if (text == NULL)
		return B_KEY_PURPOSE_GENERIC;
	char* end = NULL;
	long value = strtol(text, &end, 10);
	if (end == text || *end != '\0' || value < B_KEY_PURPOSE_ANY || value > B_KEY_PURPOSE_VOLUME)
		return B_KEY_PURPOSE_GENERIC;
	return (BKeyPurpose)value;
}

bool has_identifier(const char* identifier)
{
	return identifier != NULL && identifier[0] != '\0';
}

} // namespace

BKeyStore::BKeyStore() {}

BKeyStore::~BKeyStore() {}

status_t BKeyStore::InitCheck() const
{
	return Connection().Status();
}

status_t BKeyStore::GetKey(const char* keyring, BKeyType type, const char* identifier, BKey& key)
{
	if (!has_identifier(identifier))
		return B_BAD_VALUE;
	Connection connection;
	if (connection.Status() != B_OK)
		return connection.Status();
	// Only password keys are kept.
	if (type != B_KEY_TYPE_ANY && type != B_KEY_TYPE_PASSWORD)
		return B_ENTRY_NOT_FOUND;

	Attributes attributes;
	attributes.Set(KEYRING_ATTRIBUTE, keyring);
	attributes.Set(IDENTIFIER_ATTRIBUTE, identifier);
	GList* items = NULL;
	status_t status = connection.Search(attributes, SEARCH_UNLOCK | SEARCH_LOAD_SECRETS, &items);
	if (status != B_OK)
		return status;
	if (items == NULL)
		return B_ENTRY_NOT_FOUND;

	const SecretFunctions* secret = connection.Functions();
	void* item = items->data;
	// No secret: the item stayed locked.
	void* value = secret->itemGetSecret(item);
	if (value == NULL) {
		connection.FreeItems(items);
		return B_NOT_ALLOWED;
	}
	GHashTable* found = secret->itemGetAttributes(item);
	gsize length = 0;
	const char* bytes = secret->valueGet(value, &length);
	status = key.SetTo(purpose_from((const char*)g_hash_table_lookup(found, PURPOSE_ATTRIBUTE)),
	                   identifier, (const char*)g_hash_table_lookup(found, SECONDARY_ATTRIBUTE),
	                   (const uint8*)bytes, length);
	g_hash_table_unref(found);
	secret->valueUnref(value);
	connection.FreeItems(items);
	return status;
}

status_t BKeyStore::AddKey(const char* keyring, const BKey& key)
{
	if (key.Type() != B_KEY_TYPE_PASSWORD || !has_identifier(key.Identifier()) ||
	    key.Data() == NULL)
		return B_BAD_VALUE;
	Connection connection;
	if (connection.Status() != B_OK)
		return connection.Status();

	Attributes attributes;
	attributes.Set(KEYRING_ATTRIBUTE, keyring);
	attributes.Set(IDENTIFIER_ATTRIBUTE, key.Identifier());
	attributes.Set(SECONDARY_ATTRIBUTE, key.SecondaryIdentifier());
	// The service would replace an item of the same attributes: a key is never replaced
	// unasked.
	GList* items = NULL;
	status_t status = connection.Search(attributes, SEARCH_NONE, &items);
	if (status != B_OK)
		return status;
	if (items != NULL) {
		connection.FreeItems(items);
		return B_NAME_IN_USE;
	}

	char purpose[16];
	g_snprintf(purpose, sizeof(purpose), "%d", (int)key.Purpose());
	attributes.Set(PURPOSE_ATTRIBUTE, purpose);
	const SecretFunctions* secret = connection.Functions();
	// libsecret keeps its copy of the bytes in memory of its own that it wipes.
	void* value = secret->valueNew((const char*)key.Data(), key.DataLength(), "text/plain");
	GError* error = NULL;
	gboolean stored =
	    secret->serviceStoreSync(connection.Service(), &KEY_SCHEMA, attributes.Table(),
	                             DEFAULT_COLLECTION, key.Identifier(), value, NULL, &error);
	secret->valueUnref(value);
	if (!stored) {
		status = error != NULL ? status_for(error) : B_ERROR;
		if (error != NULL)
			g_error_free(error);
		return status;
	}
	return B_OK;
}

status_t BKeyStore::RemoveKey(const char* keyring, const BKey& key)
{
	if (!has_identifier(key.Identifier()))
		return B_BAD_VALUE;
	Connection connection;
	if (connection.Status() != B_OK)
		return connection.Status();

	Attributes attributes;
	attributes.Set(KEYRING_ATTRIBUTE, keyring);
	attributes.Set(IDENTIFIER_ATTRIBUTE, key.Identifier());
	attributes.Set(SECONDARY_ATTRIBUTE, key.SecondaryIdentifier());
	GError* error = NULL;
	gboolean removed = connection.Functions()->serviceClearSync(connection.Service(), &KEY_SCHEMA,
	                                                            attributes.Table(), NULL, &error);
	if (error != NULL) {
		status_t status = status_for(error);
		g_error_free(error);
		return status;
	}
	return removed ? (status_t)B_OK : (status_t)B_ENTRY_NOT_FOUND;
}
