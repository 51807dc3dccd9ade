// Placeholder: maps "C:" to "/" only. Replaced by the full drive table.
#include "platform/DriveTable.h"

#include "platform/WinError.h"

struct DriveTable::Private
{
    QList<DriveEntry> entries{DriveEntry{QStringLiteral("C:"), QStringLiteral("/"), {}, false, false, {}}};
};

DriveTable::DriveTable() : d(new Private) {}

DriveTable& DriveTable::instance()
{
    static DriveTable table;
    return table;
}

void DriveTable::load(const QString&) {}
void DriveTable::setEntries(const QList<DriveEntry>& entries) { d->entries = entries; }
QList<DriveEntry> DriveTable::entries() const { return d->entries; }

const DriveEntry* DriveTable::find(const QString& drive) const
{
    for (const DriveEntry& e : d->entries)
        if (e.drive.compare(drive, Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

quint32 DriveTable::toHost(const QString& winPath, QString& hostPath) const
{
    if (winPath.size() < 2 || winPath.at(1) != QLatin1Char(':'))
        return WinError::InvalidName;
    const DriveEntry* e = find(winPath.left(2));
    if (!e)
        return WinError::InvalidDrive;
    QString rest = winPath.mid(2);
    rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
    hostPath = e->hostRoot == QLatin1String("/") ? rest : e->hostRoot + rest;
    if (hostPath.isEmpty())
        hostPath = QStringLiteral("/");
    return WinError::Success;
}

QString DriveTable::toWindows(const QString& hostPath) const
{
    QString w = hostPath;
    w.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return QStringLiteral("C:") + w;
}

bool DriveTable::matchCase(QString&, bool) const { return false; }
void DriveTable::forget() {}
bool DriveTable::isReady(const QString& drive, int) const { return find(drive) != nullptr; }
QString DriveTable::label(const QString&) const { return {}; }
