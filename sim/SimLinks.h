#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include "sim/FrameCollector.h"

class QSocketNotifier;
class QTcpServer;
class QTcpSocket;
class TSimulator;

// One side of the simulator that a master talks to. It cuts the incoming bytes into requests
// for the simulator and sends the replies the simulator queues, each at its time and in order.
class TSimLink : public QObject {
    Q_OBJECT
public:
    TSimLink(TSimulator& simulator, const QString& name);

    QString Name() const { return FName; }
    // Milliseconds on the link's own clock, to the microsecond, for QueueAt.
    double Now() const { return double(FClock.nsecsElapsed()) / 1e6; }
    void QueueAt(const QByteArray& bytes, double due);
    // The link carries frames no faster than a serial line at this rate (10 bits a byte, 11 with
    // parity), one at a time, with a silence of 3.5 characters after each. A request is handled
    // once its own wire time has passed since its first byte and the silence after it; a reply
    // leaves whole when its last byte would have arrived or, with chunkMs, in the pieces a USB
    // adapter hands over every chunkMs. A rate of 0 takes and sends every frame at once.
    void SetPacing(int baudRate, bool parity, int chunkMs);
    // When the last queued bytes are due; earlier than Now() when nothing waits.
    double LastDue() const { return FLastDue; }
    // A reply is still waiting to be sent.
    bool Busy() const { return !FQueue.isEmpty(); }

    // A reply kept back to go out together with the next one.
    void Hold(const QByteArray& reply) { FHeld = reply; }
    bool Holding() const { return !FHeld.isEmpty(); }
    QByteArray TakeHeld();

protected:
    void Received(const QByteArray& bytes);
    // The master has gone: half a request, a held reply and replies still queued belong to it.
    void Reset();
    virtual void Write(const QByteArray& bytes) = 0;

private:
    struct TPending {
        double Due;
        QByteArray Bytes;
    };

    void QuietLine();
    // The pieces a reply due then leaves in, each with its own time.
    QList<TPending> Paced(const QByteArray& bytes, double due);
    void SendDue();
    void HandleDue();
    // Runs the timer so that it fires at due; the last millisecond is waited out precisely.
    void Arm(QTimer& timer, double due);
    double MsPerByte() const { return 1000.0 * FBitsPerByte / FBaudRate; }
    double Silence() const { return 3.5 * MsPerByte(); }

    TSimulator& FSimulator;
    QString FName;
    TFrameCollector FCollector;
    QTimer FGapTimer;
    QTimer FSendTimer;
    QTimer FHandleTimer;
    QElapsedTimer FClock;
    QList<TPending> FQueue;
    QList<TPending> FRequests;  // requests still crossing the paced line
    QByteArray FHeld;
    double FLastDue = -1;
    int FBaudRate = 0;
    int FBitsPerByte = 10;
    int FChunkMs = 0;
    // When the line is free again: the last frame has crossed it and its silence has passed.
    double FLineFree = 0;
    double FFrameStart = -1;  // when the request being collected began to cross the line
};

// RTU frames inside a TCP stream on the loopback interface; one client at a time.
class TTcpLink : public TSimLink {
    Q_OBJECT
public:
    explicit TTcpLink(TSimulator& simulator);
    bool Listen(quint16 port, QString* error);
    quint16 Port() const;

protected:
    void Write(const QByteArray& bytes) override;

private:
    void Accept();

    QTcpServer* FServer;
    QTcpSocket* FClient = nullptr;
};

// A pseudo-terminal: the master opens the printed device path as its serial port.
class TPtyLink : public TSimLink {
    Q_OBJECT
public:
    explicit TPtyLink(TSimulator& simulator);
    ~TPtyLink() override;
    bool Open(QString* error);
    QString Path() const { return FPath; }

protected:
    void Write(const QByteArray& bytes) override;

private:
    void ReadMaster();
    void Flush();

    int FMaster = -1;
    int FSlave = -1;
    QString FPath;
    QSocketNotifier* FReadNotifier = nullptr;
    QSocketNotifier* FWriteNotifier = nullptr;
    QByteArray FOut;
};
