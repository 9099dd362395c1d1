// The floor of the start-up benchmark (startup-paint.sh): the least a Qt Widgets program of ours
// does to show a window, one the size of the start-up window with a line of text in it.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Daubmate floor"));
    window.setFixedSize(377, 154);
    QLabel status(QStringLiteral("Searching for new version..."), &window);
    status.move(118, 108);
    window.show();
    return app.exec();
}
