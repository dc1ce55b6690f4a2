#!/usr/bin/perl
# Slow clients for bench/server_slow_load.sh: keeps COUNT connections to the
# game server on loopback that each send one header byte every INTERVAL
# seconds and never finish their request. A connection the server cuts off
# is opened again, so COUNT stay open. Ends by itself after SECONDS and
# prints how many connections it opened and how many the server cut off.
#
#   slow_clients.pl PORT COUNT INTERVAL SECONDS
use strict;
use warnings;
use IO::Select;
use IO::Socket::INET;
use Time::HiRes qw(time sleep);

my ($port, $count, $interval, $seconds) = @ARGV;
die "usage: slow_clients.pl PORT COUNT INTERVAL SECONDS\n" unless defined $seconds;
$SIG{PIPE} = 'IGNORE';

my ($opened, $cut, $failed) = (0, 0, 0);
sub open_one {
    my $socket = IO::Socket::INET->new(PeerAddr => '127.0.0.1', PeerPort => $port, Proto => 'tcp', Timeout => 2);
    if (!$socket) { $failed++; return undef; }
    $opened++;
    syswrite($socket, "POST /user/info HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ");
    return $socket;
}

my @sockets = map { open_one() } 1 .. $count;
my $end = time + $seconds;
while (time < $end) {
    for my $i (0 .. $#sockets) {
        my $socket = $sockets[$i];
        if ($socket) {
            # Cut off: the server closed it (or answered and closed).
            if (IO::Select->new($socket)->can_read(0)) {
                my $buffer;
                if (!sysread($socket, $buffer, 4096)) { close $socket; $socket = undef; $cut++; }
            }
            if ($socket && !defined syswrite($socket, "a")) { close $socket; $socket = undef; $cut++; }
        }
        $sockets[$i] = $socket // open_one();
    }
    sleep $interval;
}
print "SLOW opened=$opened cut=$cut failed=$failed\n";
