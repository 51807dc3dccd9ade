#pragma once

#include "foundation/Parameters.h"
#include "mainwindow/windows/MainFrm.h"

#include "support/TestEnvironment.h"

#include <QDialog>
#include <QDir>
#include <QTest>

#include <functional>
#include <memory>

// What the main window's tests share: a folder for their files, profiles written there, and a
// main window whose modal dialogs (the summary after a run) close at once.
class MainFrmFixture
{
public:
    // Makes the folder; call from initTestCase.
    void makeFolder()
    {
        m_dir = TestEnvironment::home() + QStringLiteral("/files");
        QDir().mkpath(m_dir);
    }

    // Sets `Parameters` as the program starts: a new batch part and the new untitled profile
    // with its defaults.
    static void newParameters()
    {
        Parameters = cParameters();
        Parameters.InitBatch();
        Parameters.InitProfile();
        Parameters.FillDefaultProfile();
    }

    static std::unique_ptr<TMainFrm> makeWindow(bool show = true)
    {
        auto frm = std::make_unique<TMainFrm>();
        frm->ExecDialog = [](QDialog&) { return int(QDialog::Rejected); };
        if (show) {
            frm->show();
            if (!QTest::qWaitForWindowExposed(frm.get()))
                qWarning("window not exposed");
        }
        return frm;
    }

    // The Windows path of a file in the folder.
    QString win(const QString& name) const { return TestEnvironment::win(m_dir + QLatin1Char('/') + name); }

    // Writes a default profile, changed by `edit`; its Windows path, or empty when it failed.
    QString writeProfile(const QString& name, const std::function<void(cParameters&)>& edit = {}) const
    {
        cParameters p;
        p.InitProfile();
        p.FillDefaultProfile();
        if (edit)
            edit(p);
        const QString path = win(name);
        return p.Write(path) ? path : QString();
    }

    QString m_dir;
};
