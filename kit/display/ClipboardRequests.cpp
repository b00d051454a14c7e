// The display's requests for the desktop clipboard. A copied secret is taken off the clipboard
// again after a while, and when the display closes: at quit Qt would otherwise hand it to the
// desktop's clipboard manager. Only the bytes that were copied are taken off; what was copied
// since, here or elsewhere, stays.

#include "Display.h"
#include "Requests.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>

namespace display {

namespace {

const int kSecretLifeMs = 30 * 1000;

struct Secret
{
	QByteArray bytes;
	bool held = false;
	QTimer* timer = nullptr;
};

Secret gSecret;

} // namespace

void ClipboardForgetSecret()
{
	if (!gSecret.held)
		return;
	gSecret.held = false;
	if (gSecret.timer != nullptr)
		gSecret.timer->stop();
	QClipboard* clipboard = QGuiApplication::clipboard();
	if (clipboard != nullptr) {
		const QMimeData* now = clipboard->mimeData(QClipboard::Clipboard);
		if (now != nullptr && now->hasFormat(QStringLiteral("text/plain")) &&
		    now->data(QStringLiteral("text/plain")) == gSecret.bytes)
			clipboard->clear(QClipboard::Clipboard);
	}
	gSecret.bytes.fill('\0');
	gSecret.bytes.clear();
}

bool ClipboardSetText(const std::string& bytes)
{
	return QueryOr(false, [&bytes] {
		QClipboard* clipboard = QGuiApplication::clipboard();
		if (clipboard == nullptr)
			return false;
		QByteArray text(bytes.data(), (qsizetype)bytes.size());
		QMimeData* data = new QMimeData;
		// Raw bytes: a value that is not UTF-8 must arrive unchanged.
		data->setData(QStringLiteral("text/plain"), text);
		// Clipboard managers keep secrets out of their histories: KDE's Klipper and others
		// honour the first mark, CopyQ only its own.
		data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArray("secret"));
		data->setData(QStringLiteral("application/x-copyq-hidden"), QByteArray("1"));
		clipboard->setMimeData(data, QClipboard::Clipboard);
		if (gSecret.timer == nullptr) {
			gSecret.timer = new QTimer(qApp);
			gSecret.timer->setSingleShot(true);
			QObject::connect(gSecret.timer, &QTimer::timeout, [] { ClipboardForgetSecret(); });
			QObject::connect(qApp, &QObject::destroyed, [] { gSecret.timer = nullptr; });
		}
		gSecret.bytes = text;
		gSecret.held = true;
		gSecret.timer->start(kSecretLifeMs);
		return true;
	});
}

int ClipboardSecretLifeMs()
{
	return kSecretLifeMs;
}

void ClipboardForgetSecretNow()
{
	QueryOr(false, [] {
		ClipboardForgetSecret();
		return true;
	});
}

} // namespace display
