// Prints the first startup notification message sent to the X root window, as a desktop's
// launcher would receive it (the pieces of _NET_STARTUP_INFO_BEGIN and _NET_STARTUP_INFO put
// together), then exits 0; 1 when none came within the seconds given.

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <string>

// Interns the name, creating the atom if the server lacks it, and waits for the reply; a failed
// request gives XCB_ATOM_NONE.
static xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
	xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
	    connection, xcb_intern_atom(connection, 0, (uint16_t)strlen(name), name), NULL);
	xcb_atom_t result = reply != NULL ? reply->atom : (xcb_atom_t)XCB_ATOM_NONE;
	free(reply);
	return result;
}

int main(int argc, char** argv)
{
	int seconds = argc > 1 ? atoi(argv[1]) : 10;
	xcb_connection_t* connection = xcb_connect(NULL, NULL);
	if (xcb_connection_has_error(connection)) {
		fprintf(stderr, "wn_startup_watch: no X display\n");
		return 2;
	}
	xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
	xcb_atom_t begin = atom(connection, "_NET_STARTUP_INFO_BEGIN");
	xcb_atom_t more = atom(connection, "_NET_STARTUP_INFO");
	// Startup messages are sent to the root under the PropertyChange mask, so selecting it is what
	// brings them here.
	uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
	xcb_change_window_attributes(connection, screen->root, XCB_CW_EVENT_MASK, &mask);
	xcb_flush(connection);
	printf("ready\n");
	// Flushed so that a reader on a pipe sees the line at once, after the event request has gone
	// out.
	fflush(stdout);

	std::string message;
	bool started = false;
	time_t deadline = time(NULL) + seconds;
	while (time(NULL) < deadline) {
		struct pollfd p = {xcb_get_file_descriptor(connection), POLLIN, 0};
		// The 100 ms limit lets the deadline be checked while nothing arrives.
		poll(&p, 1, 100);
		while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
			// Masks off the bit marking events sent by a client: 161 & 0x7f is 33,
			// XCB_CLIENT_MESSAGE.
			if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
				xcb_client_message_event_t* client = (xcb_client_message_event_t*)event;
				if (client->format == 8 && (client->type == begin || client->type == more)) {
					if (client->type == begin) {
						message.clear();
						started = true;
					}
					const char* data = (const char*)client->data.data8;
					size_t length = strnlen(data, 20);
					message.append(data, length);
					// A piece with a NUL among its 20 bytes is the last: 45 bytes come as 20, 20
					// and 5, while 40 need a third, empty piece.
					if (started && length < 20) {
						printf("%s\n", message.c_str());
						free(event);
						xcb_disconnect(connection);
						return 0;
					}
				}
			}
			free(event);
		}
		if (xcb_connection_has_error(connection))
			break;
	}
	xcb_disconnect(connection);
	return 1;
}
