// Dorvan 7: wiring only. The program block grows here as its parts land.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Dorvan 7"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Dorvan 7"));
    window.show();
    return QApplication::exec();
}
