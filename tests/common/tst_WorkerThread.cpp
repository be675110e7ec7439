#include "common/QuorvelError.h"
#include "common/WorkerThread.h"

#include <QEventLoop>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>

using quorvel::QuorvelError;
using quorvel::WorkerThread;

class WorkerThreadTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The work runs on a thread of its own; finished comes after it, on that thread, and can wake an
    // event loop of the owner's; what the work threw is thrown by join, once.
    void runsOffTheThreadAndHandsBackItsError()
    {
        QThread* workThread = nullptr;
        QThread* finishedThread = nullptr;
        bool workDone = false;
        bool doneWhenFinished = false;
        QEventLoop loop;
        WorkerThread worker(
            [&] {
                workThread = QThread::currentThread();
                workDone = true;
                throw QuorvelError(QStringLiteral("the store did not answer"));
            },
            [&] {
                finishedThread = QThread::currentThread();
                doneWhenFinished = workDone;
                QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
            });
        QTimer::singleShot(10000, &loop, [&] { loop.exit(1); });
        QCOMPARE(loop.exec(), 0);

        try {
            worker.join();
            QFAIL("join did not throw what the work threw");
        } catch (const QuorvelError& error) {
            QCOMPARE(error.text(), QStringLiteral("the store did not answer"));
        }
        worker.join(); // thrown once: a second join only waits
        QVERIFY(workThread && workThread != QThread::currentThread());
        QCOMPARE(finishedThread, workThread);
        QVERIFY(doneWhenFinished);
    }

    // The owner going waits for the work: nothing it uses is gone while it runs.
    void goingWaitsForTheWork()
    {
        std::atomic<bool> release{false};
        std::atomic<bool> ended{false};
        {
            WorkerThread worker([&] {
                while (!release)
                    QThread::yieldCurrentThread();
                ended = true;
            });
            release = true;
        }
        QVERIFY(ended);
    }
};

QTEST_GUILESS_MAIN(WorkerThreadTest)
#include "tst_WorkerThread.moc"
