// A Secret Service that hangs: owns the service's name on the session bus and never answers a
// call. Prints "owned" once the name is its own; ends when the bus does.
#include <gio/gio.h>
#include <stdio.h>
#include <unistd.h>

// Method calls are dropped before GDBus could answer them itself.
static GDBusMessage* drop_calls(GDBusConnection*, GDBusMessage* message, gboolean incoming,
                                gpointer)
{
	if (incoming && g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
		g_object_unref(message);
		return NULL;
	}
	return message;
}

int main()
{
	GError* error = NULL;
	GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, NULL, &error);
	if (bus == NULL)
		return 1;
	g_dbus_connection_add_filter(bus, drop_calls, NULL, NULL);
	GVariant* reply = g_dbus_connection_call_sync(
	    bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
	    g_variant_new("(su)", "org.freedesktop.secrets", 4 /* do not queue */),
	    G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, NULL, &error);
	if (reply == NULL)
		return 1;
	guint32 result = 0;
	g_variant_get(reply, "(u)", &result);
	g_variant_unref(reply);
	if (result != 1 /* the primary owner */)
		return 1;
	printf("owned\n");
	fflush(stdout);
	for (;;)
		pause();
}
