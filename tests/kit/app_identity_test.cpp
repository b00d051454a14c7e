// Who the application is, as the desktop sees it: the name taken from the signature, the app id
// the program gives, both handed to Qt before the display starts.

#include <AppDefs.h>
#include <Application.h>

#include "DisplayHook.h"
#include "TempHome.h"

#include <QGuiApplication>
#include <QString>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// One row of the table: signature and appId go into the BApplication constructor, shownName and
// desktopFile are what Qt must report afterwards. A NULL appId goes with an empty desktopFile.
struct IdentityCase
{
	const char* name;
	const char* signature;
	const char* appId;
	// The part after the vendor's dash, further dashes kept: "x-vnd.Vendor-Two-Part" gives
	// "Two-Part". Without a vendor it is what follows "x-vnd.", and without that prefix the whole
	// subtype, "plain-thing".
	const char* shownName;
	const char* desktopFile;
};

void PrintTo(const IdentityCase& c, std::ostream* out)
{
	*out << c.name;
}

class Identity : public ::testing::TestWithParam<IdentityCase>
{
};

TEST_P(Identity, TheDisplayGoesByTheSignaturesNameAndTheGivenAppId)
{
	// Declared before the application is made, so it is destroyed only after the application is
	// deleted.
	TempHome home;
	const IdentityCase& c = GetParam();
	BApplication* app = new BApplication(c.signature, B_MULTIPLE_LAUNCH, c.appId);
	std::string shown, desktop;
	// Both names are copied into std::string here, while the application still exists, because the
	// checks come after its deletion.
	display::RunSync([&] {
		shown = QGuiApplication::applicationDisplayName().toStdString();
		desktop = QGuiApplication::desktopFileName().toStdString();
	});
	delete app;
	EXPECT_EQ(c.shownName, shown);
	EXPECT_EQ(c.desktopFile, desktop);
}

// The last argument names each test after its row, so names must be unique and hold only letters
// and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, Identity,
    ::testing::Values(IdentityCase{"VendorAndName", "application/x-vnd.Vendor-Name",
                                   "org.example.Name", "Name", "org.example.Name"},
                      IdentityCase{"NameWithADash", "application/x-vnd.Vendor-Two-Part",
                                   "org.example.Two", "Two-Part", "org.example.Two"},
                      IdentityCase{"NoVendor", "application/x-vnd.Alone", NULL, "Alone", ""},
                      IdentityCase{"NotAVendorType", "text/plain-thing", NULL, "plain-thing", ""}),
    [](const ::testing::TestParamInfo<IdentityCase>& info) { return info.param.name; });

} // namespace
