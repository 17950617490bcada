/*
 * Exercises the TCP and UDP sockets over loopback within one process. A listener on a port chosen
 * by the system accepts a client, after which lines go both ways, or the client closes and sending
 * to it must fail. The other tests put a thread into accept or receive and call wake() from the
 * main thread; waitFor checks that the call ends in time before the thread is joined.
 */
#include <array>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/net/tcp_socket.h"
#include "platform/net/udp_socket.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::waitFor;

struct Server {
    Server()
    {
        EXPECT_EQ(listener.open(), 0);
        EXPECT_EQ(listener.setReuseAddress(), 0);
        // Port 0 avoids clashes with ports in use; clients ask localPort() for the number.
        EXPECT_EQ(listener.bind(net::loopbackAddress, 0), 0);
        EXPECT_EQ(listener.listen(), 0);
    }
    net::TcpListener listener;
};

std::string lf_receive(net::TcpConnection& connection)
{
    std::array<char, 256> buffer{};
    int error = 0;
    const long received = connection.receive(buffer, error);
    // A closed peer and an error both give an empty string, and a single call returns at most 256
    // bytes.
    return received > 0 ? std::string(buffer.data(), static_cast<std::size_t>(received)) : "";
}

TEST(TcpSockets, AcceptedConnectionCarriesLinesBothWays)
{
    Server server;
    net::TcpConnection client;
    ASSERT_EQ(client.connectTo(net::loopbackAddress, server.listener.localPort()), 0);
    // Starts at -1, so that the 0 checked below must come from accept.
    int error = -1;
    net::TcpConnection accepted = server.listener.accept(error);
    ASSERT_EQ(error, 0);
    ASSERT_TRUE(accepted.isOpen());
    EXPECT_EQ(accepted.setNoDelay(), 0);
    EXPECT_EQ(accepted.send("Qs999=version\r\n"), 0);
    EXPECT_EQ(lf_receive(client), "Qs999=version\r\n");
    EXPECT_EQ(client.send("RT 10.0 professional"), 0);
    EXPECT_EQ(lf_receive(accepted), "RT 10.0 professional");
}

// A peer that has gone makes sends fail with an error; the process gets no signal.
TEST(TcpSockets, SendToAGonePeerFails)
{
    Server server;
    net::TcpConnection client;
    ASSERT_EQ(client.connectTo(net::loopbackAddress, server.listener.localPort()), 0);
    int error = 0;
    net::TcpConnection accepted = server.listener.accept(error);
    client.close();
    EXPECT_EQ(lf_receive(accepted), "");
    int sendError = 0;
    // The first sends after the close may still succeed, as the system only buffers them; the
    // error shows once the peer's reset has arrived.
    for (int attempt = 0; attempt < 100 && sendError == 0; ++attempt)
        sendError = accepted.send(std::string(4096, 'x'));
    // The Windows number for a connection reset by the peer.
    EXPECT_EQ(sendError, 10054);
}

TEST(TcpSockets, WakeEndsABlockedAcceptAndReceive)
{
    Server server;
    std::atomic<bool> acceptEnded{false};
    int acceptError = 0;
    std::thread acceptor([&] {
        const net::TcpConnection none = server.listener.accept(acceptError);
        acceptEnded = !none.isOpen();
    });
    // The accept may not have started yet: a wake before it still ends it.
    server.listener.wake();
    EXPECT_TRUE(waitFor([&] { return acceptEnded.load(); }, std::chrono::seconds(2)));
    acceptor.join();
    EXPECT_NE(acceptError, 0);

    // A fresh listener, since the first one has been woken.
    Server second;
    net::TcpConnection client;
    ASSERT_EQ(client.connectTo(net::loopbackAddress, second.listener.localPort()), 0);
    std::atomic<bool> receiveEnded{false};
    std::thread receiver([&] {
        lf_receive(client);
        receiveEnded = true;
    });
    // As with accept, the wake may come before the receive has begun and must still end it.
    client.wake();
    EXPECT_TRUE(waitFor([&] { return receiveEnded.load(); }, std::chrono::seconds(2)));
    receiver.join();
}

TEST(UdpSockets, WakeEndsABlockedReceive)
{
    net::UdpSocket socket;
    ASSERT_EQ(socket.open(), 0);
    ASSERT_EQ(socket.bind(net::loopbackAddress, 0), 0);
    std::atomic<bool> woken{false};
    std::thread receiver([&] {
        std::array<char, 64> buffer{};
        // The flag tells a wake from a receive that ended for another reason.
        woken = socket.receive(buffer).woken;
    });
    socket.wake();
    EXPECT_TRUE(waitFor([&] { return woken.load(); }, std::chrono::seconds(2)));
    receiver.join();
}

} // namespace
