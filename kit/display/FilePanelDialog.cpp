// File panels on the display thread: Qt's own file dialog, so that it looks and behaves the same
// on every desktop and under a test's X server (a path can be typed into its name field). A
// choice is answered through the function the panel gave, which only posts.

#include "Display.h"
#include "Server.h"
#include "Widgets.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QPointer>

#include <map>

namespace display {

namespace {

// Set on the dialogs, so that the test driver can tell them from other widgets.
const char* const kFilePanelProperty = "wnFilePanel";

typedef std::function<void(bool, const std::vector<std::string>&)> PanelAnswer;

// The shown panels by id; display thread only.
std::map<int32, QPointer<QFileDialog>>& Panels()
{
	static std::map<int32, QPointer<QFileDialog>>* panels =
	    new std::map<int32, QPointer<QFileDialog>>;
	return *panels;
}

QFileDialog* Shown(int32 id)
{
	auto found = Panels().find(id);
	if (found == Panels().end())
		return nullptr;
	if (found->second.isNull()) {
		Panels().erase(found);
		return nullptr;
	}
	return found->second.data();
}

QFileDialog* MakePanel(int32 id, const FilePanelParams& params, PanelAnswer answer)
{
	QFileDialog* dialog = new QFileDialog(nullptr);
	dialog->setOption(QFileDialog::DontUseNativeDialog, true);
	dialog->setAttribute(Qt::WA_DeleteOnClose, true);
	dialog->setProperty(kFilePanelProperty, id);
	dialog->setWindowModality(params.modal ? Qt::ApplicationModal : Qt::NonModal);
	if (params.save) {
		dialog->setAcceptMode(QFileDialog::AcceptSave);
		dialog->setFileMode(QFileDialog::AnyFile);
		dialog->setWindowTitle(QStringLiteral("Save"));
	} else {
		dialog->setAcceptMode(QFileDialog::AcceptOpen);
		dialog->setFileMode(params.folders    ? QFileDialog::Directory
		                    : params.multiple ? QFileDialog::ExistingFiles
		                                      : QFileDialog::ExistingFile);
		dialog->setWindowTitle(QStringLiteral("Open"));
	}
	if (!params.directory.empty())
		dialog->setDirectory(FromUtf8(params.directory));
	if (params.save && !params.saveText.empty())
		dialog->selectFile(FromUtf8(params.saveText));

	bool hideWhenDone = params.hideWhenDone;
	QObject::connect(
	    dialog, &QFileDialog::finished, dialog, [dialog, answer, hideWhenDone](int result) {
		    std::vector<std::string> paths;
		    bool chosen = result == QDialog::Accepted;
		    if (chosen) {
			    for (const QString& path : dialog->selectedFiles())
				    paths.push_back(
				        QDir::cleanPath(QDir(path).absolutePath()).toUtf8().toStdString());
		    }
		    answer(chosen, paths);
		    if (chosen && !hideWhenDone)
			    dialog->show();
	    });
	Panels()[id] = dialog;
	return dialog;
}

} // namespace

void FilePanelShow(int32 id, const FilePanelParams& params, PanelAnswer answer)
{
	Command([id, params, answer] {
		QFileDialog* dialog = Shown(id);
		if (dialog == nullptr)
			dialog = MakePanel(id, params, answer);
		dialog->show();
		dialog->raise();
		dialog->activateWindow();
	});
}

void FilePanelClose(int32 id)
{
	Command([id] {
		QFileDialog* dialog = Shown(id);
		if (dialog == nullptr)
			return;
		Panels().erase(id);
		// Closed without a word: the answer goes with the connection.
		QObject::disconnect(dialog, &QFileDialog::finished, nullptr, nullptr);
		dialog->close();
	});
}

bool FilePanelShowing(int32 id)
{
	bool showing = false;
	Query([id, &showing] {
		QFileDialog* dialog = Shown(id);
		showing = dialog != nullptr && dialog->isVisible();
	});
	return showing;
}

} // namespace display
