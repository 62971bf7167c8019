// The pure parts of velmorad: address checks, mountinfo, device matching,
// configuration. No bus, no root.

#include "daemon/daemonconfig.h"
#include "daemon/devicematcher.h"
#include "daemon/ipv4.h"
#include "daemon/mountinfo.h"
#include "tests/daemon/daemonfixture.h"

namespace {

// Feeds literal text and hand-built records to the parsers and the device matcher, then compares
// the results field by field. Most tests need no fixture; the configuration test writes files into
// a sandbox folder, and the mountinfo test also reads the running kernel's own table once.
// Rejected inputs are looped over as tables, with the offending text streamed into the failure
// message, so one bad entry does not hide the others.
struct AddressCase
{
    const char *text;
    bool valid;
};

TEST(Ipv4, OnlyPlainDottedQuadsAreAddresses)
{
    const AddressCase cases[] = {
        {"192.168.0.1", true}, {"0.0.0.0", true},       {"255.255.255.255", true},
        {"1.2.3", false},      {"1.2.3.4.5", false},    {"256.1.1.1", false},
        {"01.2.3.4", false},   {"1.2.3.4 ", false},     {" 1.2.3.4", false},
        {"1.2.3.4/32", false}, {"0x7f.0.0.1", false},   {"", false},
        {"1..3.4", false},     {"１.2.3.4", false},      {"127.1", false},
    };
    // The text goes through fromUtf8 because one case starts with a full-width digit one. It must
    // reach the parser as a single non-ASCII character, which a check for "any Unicode digit"
    // would wrongly accept.
    for (const AddressCase &c : cases)
        EXPECT_EQ(TQIpv4::parse(QString::fromUtf8(c.text)).has_value(), c.valid) << c.text;
    EXPECT_EQ(TQIpv4::format(*TQIpv4::parse(QStringLiteral("10.213.0.254"))), QStringLiteral("10.213.0.254"));
    EXPECT_FALSE(TQIpv4::isUnicastHost(*TQIpv4::parse(QStringLiteral("0.0.0.0"))));
    EXPECT_FALSE(TQIpv4::isUnicastHost(*TQIpv4::parse(QStringLiteral("239.1.1.1"))));
    EXPECT_TRUE(TQIpv4::isUnicastHost(*TQIpv4::parse(QStringLiteral("10.0.0.1"))));
}

TEST(Ipv4, NetworksContainTheirHostsOnly)
{
    const auto n = TQIpv4Network::parse(QStringLiteral("192.168.1.20/24"));
    ASSERT_TRUE(n);
    EXPECT_TRUE(n->contains(*TQIpv4::parse(QStringLiteral("192.168.1.1"))));
    EXPECT_FALSE(n->contains(*TQIpv4::parse(QStringLiteral("192.168.2.1"))));
    EXPECT_TRUE(TQIpv4Network::parse(QStringLiteral("0.0.0.0/0"))->contains(0x08080808));
    for (const char *bad : {"10.0.0.1", "10.0.0.1/33", "10.0.0.1/-1", "10.0.0/8", "10.0.0.1/x"})
        EXPECT_FALSE(TQIpv4Network::parse(QLatin1String(bad))) << bad;
}

TEST(MountInfo, ReadsNumbersMountPointsAndSources)
{
    // The optional fields before the lone dash vary in number: one in the first line, two in the
    // second, none in the third. The parser therefore has to look for the dash instead of counting
    // columns. The last three lines must be dropped without spoilng the others: too few fields, a
    // major number that is no number, and no dash at all.
    const QByteArray text =
        "36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 - ext3 /dev/root rw,errors=continue\n"
        "91 28 8:17 / /media/u/NO\\040NAME rw shared:41 opt:2 - vfat /dev/sdb1 rw\n"
        "92 28 8:33 / /tab\\011and\\134slash rw - vfat /dev/sdc1 rw\n"
        "garbage line\n"
        "93 28 x:1 / /bad rw - vfat /dev/x rw\n"
        "94 28 8:1 / /no-dash rw vfat /dev/y rw\n";
    const auto entries = TQMountInfo::parse(text);
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].major, 98u);
    EXPECT_EQ(entries[0].root, QStringLiteral("/mnt1"));
    EXPECT_EQ(entries[0].source, QStringLiteral("/dev/root"));
    // The doubled backslash in the source puts a literal \040 in the data, the kernel's octal
    // escape for a space. Likewise \011 is a tab and \134 a backslash.
    EXPECT_EQ(entries[1].mountPoint, QStringLiteral("/media/u/NO NAME"));
    EXPECT_EQ(entries[1].minor, 17u);
    EXPECT_EQ(entries[2].mountPoint, QStringLiteral("/tab\tand\\slash"));
    EXPECT_FALSE(TQMountInfo::read(QStringLiteral("/proc/self/mountinfo")).isEmpty());
}

TQBlockNode node(const char *name, quint32 minor, int partition)
{
    // The major number is fixed at 8, so a disk or partition is told apart by its minor: a mount
    // entry of 8:17 belongs to the node made with minor 17. Partition 0 marks the whole disk.
    return {QLatin1String(name), QStringLiteral("/dev/") + QLatin1String(name), 8, minor, partition};
}

TEST(DeviceMatcher, KeepsConfiguredDisksAndFindsTheirVolume)
{
    TQUsbDisk velmora{node("sdb", 16, 0), 0x1234, 0xabcd, 0x0102, QStringLiteral("V"), QStringLiteral("Velmora"),
                      {node("sdb1", 17, 1), node("sdb2", 18, 2)}};
    TQUsbDisk unmounted{node("sdd", 48, 0), 0x1234, 0xabcd, 0x0100, {}, {}, {node("sdd1", 49, 1)}};
    TQUsbDisk other{node("sdc", 32, 0), 0x0781, 0x5581, 1, {}, QStringLiteral("Stick"), {node("sdc1", 33, 1)}};
    // The order is deliberately unhelpful: the second partition and the bind mount come before the
    // mount that should be chosen, so taking the first hit would fail.
    const QList<TQMountEntry> mounts = {
        {8, 18, QStringLiteral("/"), QStringLiteral("/media/second"), QStringLiteral("/dev/sdb2")},
        {8, 17, QStringLiteral("/sub"), QStringLiteral("/mnt/bind"), QStringLiteral("/dev/sdb1")},
        {8, 17, QStringLiteral("/"), QStringLiteral("/media/first"), QStringLiteral("/dev/sdb1")},
        {8, 33, QStringLiteral("/"), QStringLiteral("/media/stick"), QStringLiteral("/dev/sdc1")},
    };
    // The disk with other ids is passed first and must vanish; the two that remain keep their
    // order from the input.
    const auto list = TQDeviceMatcher::match({other, velmora, unmounted}, {TQUsbId{0x1234, 0xabcd}}, mounts);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].bsdName, QStringLiteral("/dev/sdb"));
    EXPECT_EQ(list[0].deviceName, QStringLiteral("Velmora"));
    // The first partition wins over the second, its whole mount over a bind of a subfolder.
    EXPECT_EQ(list[0].volumePath, QStringLiteral("/media/first"));
    EXPECT_EQ(list[0].firstPartition, QStringLiteral("/dev/sdb1"));
    // Choosing one volume path does not discard the rest: both mounts of 8:17 and the one of 8:18
    // are kept, and 8:33 belongs to another disk.
    EXPECT_EQ(list[0].mounts.size(), 3);
    EXPECT_EQ(list[1].bsdName, QStringLiteral("/dev/sdd"));
    EXPECT_TRUE(list[1].volumePath.isEmpty());
    EXPECT_EQ(list[1].deviceName, QStringLiteral("sdd")); // no product name: the kernel name
    // The record carries the release as decimal text, so 0x0100 becomes "256".
    EXPECT_EQ(list[1].toRecord().value(QStringLiteral("release_id")).toString(), QStringLiteral("256"));
    // An empty id list matches no disk, rather than every disk.
    EXPECT_TRUE(TQDeviceMatcher::match({velmora}, {}, mounts).isEmpty());
}

TEST(DeviceMatcher, UsbIdsAreHexPairs)
{
    EXPECT_EQ(TQUsbId::parse(QStringLiteral("0bda:8179")), (TQUsbId{0x0bda, 0x8179}));
    EXPECT_EQ(TQUsbId::parse(QStringLiteral(" FFFF:0001 ")), (TQUsbId{0xffff, 0x0001}));
    // Both halves must be present and fit in 16 bits; 10000 is five hex digits and one too large.
    for (const char *bad : {"0bda", "0bda:", "10000:1", "0bda:8179:1", "zz:11", ""})
        EXPECT_FALSE(TQUsbId::parse(QLatin1String(bad))) << bad;
}

class DaemonConfigFile : public SandboxedTest {};

TEST_F(DaemonConfigFile, FileThenOptionsAndClearErrors)
{
    const QString path = pathIn(QStringLiteral("velmorad.conf"));
    writeFile(path, "backend=simulated\ngroup=staff\n[real]\nusb_ids=0bda:8179, 1234:abcd\n"
                    "[simulated]\nnetworks=10.0.0.2/24\ndefault_routes=10.0.0.1\n");
    TQDaemonConfig c;
    QStringList errors;
    ASSERT_TRUE(c.load(path, errors)) << qPrintable(errors.join(u'\n'));
    EXPECT_EQ(c.backend, TQDaemonConfig::Backend::Simulated);
    EXPECT_EQ(c.group, QStringLiteral("staff"));
    EXPECT_EQ(c.usbIds, (QList<TQUsbId>{{0x0bda, 0x8179}, {0x1234, 0xabcd}}));
    ASSERT_EQ(c.networks.size(), 1);
    EXPECT_EQ(c.networks[0].toString(), QStringLiteral("10.0.0.2/24"));
    EXPECT_EQ(c.defaultGateways, QList<quint32>{0x0a000001});

    // Applied after the file was loaded, a single option replaces the file's value.
    EXPECT_TRUE(c.apply(QStringLiteral("backend"), QStringLiteral("real"), errors));
    EXPECT_EQ(c.backend, TQDaemonConfig::Backend::Real);

    writeFile(path, "backend=maybe\nsurprise=1\n[real]\nusb_ids=nope\n");
    TQDaemonConfig bad;
    EXPECT_FALSE(bad.load(path, errors));
    // One error for each faulty entry: the backend value, the unknown key and the malformed USB
    // id. Loading goes on past the first, so all three are reported together.
    EXPECT_EQ(errors.size(), 3);
    EXPECT_EQ(bad.backend, TQDaemonConfig::Backend::Real); // unchanged by the bad value
    EXPECT_FALSE(bad.load(pathIn(QStringLiteral("missing.conf")), errors));
}

} // namespace
