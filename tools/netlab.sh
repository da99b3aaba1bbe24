#!/usr/bin/env bash
# Kestrune's home-router lab: three network namespaces joined by veth pairs, for trying port
# mapping, STUN and hole punching with no lab packet able to leave this machine (no lab
# interface lives in the root namespace). Needs root, iproute2, nftables and, for the router
# daemon, miniupnpd-nftables.
#
#   inet  the internet: wanA 11.0.0.1/24 (also where a STUN server can listen)
#   rtr   the home router: wan0 11.0.0.10/24, its public address; lan0 192.168.1.1/24;
#         nftables masquerade, WAN input dropped, and the empty chains miniupnpd fills
#   host  the player's machine: eth0 192.168.1.10/24, default route via 192.168.1.1
#
# 11.0.0.10 is used because miniupnpd refuses to serve from a reserved WAN address; it only
# ever exists inside these namespaces.
#
# usage: netlab.sh wire INET RTR HOST          configure three fresh namespaces, each named by
#                                              the pid of a process inside it or by an
#                                              `ip netns` name (the tests use pids)
#        netlab.sh miniupnpd-conf DIR MODE     print a miniupnpd.conf; MODE both|pmp|upnp
#        netlab.sh up                          by hand: named namespaces kes-inet, kes-rtr,
#                                              kes-host, wired as above
#        netlab.sh run NS CMD...               by hand: run CMD in kes-NS (inet, rtr, host)
#        netlab.sh miniupnpd MODE              by hand: miniupnpd in kes-rtr, 600 s at most
#        netlab.sh down                        by hand: stop what runs in kes-*, remove them
#
# By hand, for example:
#   sudo tools/netlab.sh up && sudo tools/netlab.sh miniupnpd both
#   sudo tools/netlab.sh run host build/release/netprobe recv 27015 20 &
#   sudo tools/netlab.sh run inet build/release/netprobe send 11.0.0.10:27015 hello
#   sudo tools/netlab.sh down
set -euo pipefail

WAN=11.0.0.10
RUN=${NETLAB_RUN:-/tmp/kes-netlab}

# nsx NS CMD...: NS is a pid or an `ip netns` name.
nsx() {
  local ns=$1
  shift
  if [[ $ns =~ ^[0-9]+$ ]]; then nsenter -t "$ns" -n "$@"; else ip netns exec "$ns" "$@"; fi
}

wire() {
  local inet=$1 rtr=$2 host=$3
  for ns in "$inet" "$rtr" "$host"; do
    nsx "$ns" ip link set lo up
    nsx "$ns" sysctl -qw net.ipv6.conf.all.disable_ipv6=1 net.ipv6.conf.default.disable_ipv6=1 \
      net.ipv4.conf.all.rp_filter=0 net.ipv4.conf.default.rp_filter=0
  done
  ip link add wan0 netns "$rtr" type veth peer name wanA netns "$inet"
  ip link add eth0 netns "$host" type veth peer name lan0 netns "$rtr"
  nsx "$inet" ip addr add 11.0.0.1/24 dev wanA
  nsx "$inet" ip link set wanA up
  nsx "$rtr" ip addr add "$WAN/24" dev wan0
  nsx "$rtr" ip addr add 192.168.1.1/24 dev lan0
  nsx "$rtr" ip link set wan0 up
  nsx "$rtr" ip link set lan0 up
  nsx "$rtr" ip route add default via 11.0.0.1
  nsx "$rtr" sysctl -qw net.ipv4.ip_forward=1
  nsx "$host" ip addr add 192.168.1.10/24 dev eth0
  nsx "$host" ip link set eth0 up
  nsx "$host" ip route add default via 192.168.1.1
  # miniupnpd-nftables only fills its chains (table inet filter: miniupnpd,
  # prerouting_miniupnpd, postrouting_miniupnpd); the router's own rules come first.
  nsx "$rtr" nft -f - <<'EOF'
table inet filter {
  chain input {
    type filter hook input priority filter; policy accept;
    iifname "wan0" ct state established,related accept
    iifname "wan0" drop
  }
  chain forward {
    type filter hook forward priority filter; policy drop;
    ct state established,related accept
    iifname "lan0" oifname "wan0" accept
    jump miniupnpd
  }
  chain miniupnpd {
  }
  chain prerouting {
    type nat hook prerouting priority dstnat; policy accept;
    jump prerouting_miniupnpd
  }
  chain postrouting {
    type nat hook postrouting priority srcnat; policy accept;
    jump postrouting_miniupnpd
    oifname "wan0" masquerade
  }
  chain prerouting_miniupnpd {
  }
  chain postrouting_miniupnpd {
  }
}
EOF
  # Wait until both links report up.
  for _ in $(seq 50); do
    if nsx "$rtr" ip -o link show wan0 | grep -q 'state UP' && nsx "$rtr" ip -o link show lan0 | grep -q 'state UP'; then
      return 0
    fi
    sleep 0.05
  done
  echo "netlab: links did not come up" >&2
  return 1
}

miniupnpd_conf() {
  local dir=$1 mode=$2 pmp=yes upnp=yes
  case "$mode" in
    both) ;;
    pmp) upnp=no ;;
    upnp) pmp=no ;;
    *) echo "netlab: mode is both, pmp or upnp" >&2; return 2 ;;
  esac
  cat <<EOF
ext_ifname=wan0
listening_ip=lan0
http_port=5000
enable_natpmp=$pmp
enable_upnp=$upnp
ipv6_disable=yes
secure_mode=yes
system_uptime=yes
notify_interval=30
clean_ruleset_interval=600
uuid=3c1f6e2a-58b4-4d1e-9a67-0f2b8d4c7e11
friendly_name=Kestrune lab router
lease_file=$dir/miniupnpd.leases
upnp_table_name=filter
upnp_nat_table_name=filter
upnp_forward_chain=miniupnpd
upnp_nat_chain=prerouting_miniupnpd
upnp_nat_postrouting_chain=postrouting_miniupnpd
allow 1024-65535 192.168.1.0/24 1024-65535
deny 0-65535 0.0.0.0/0 0-65535
EOF
}

case "${1:-}" in
  wire)
    [ $# -eq 4 ] || { sed -n '2,30p' "$0"; exit 2; }
    wire "$2" "$3" "$4"
    ;;
  miniupnpd-conf)
    [ $# -eq 3 ] || { sed -n '2,30p' "$0"; exit 2; }
    miniupnpd_conf "$2" "$3"
    ;;
  up)
    for n in inet rtr host; do ip netns add "kes-$n"; done
    wire kes-inet kes-rtr kes-host
    mkdir -p "$RUN"
    echo "netlab up: kes-inet kes-rtr kes-host"
    ;;
  run)
    shift
    ns=$1
    shift
    ip netns exec "kes-$ns" "$@"
    ;;
  miniupnpd)
    mkdir -p "$RUN"
    miniupnpd_conf "$RUN" "${2:-both}" >"$RUN/miniupnpd.conf"
    : >"$RUN/miniupnpd.leases"
    ip netns exec kes-rtr timeout 600 miniupnpd -d -f "$RUN/miniupnpd.conf" -P "$RUN/miniupnpd.pid" \
      >"$RUN/miniupnpd.log" 2>&1 </dev/null &
    echo "miniupnpd started (log $RUN/miniupnpd.log)"
    ;;
  down)
    for n in inet rtr host; do
      for pid in $(ip netns pids "kes-$n" 2>/dev/null); do kill "$pid" 2>/dev/null || true; done
    done
    sleep 0.3
    for n in inet rtr host; do
      for pid in $(ip netns pids "kes-$n" 2>/dev/null); do kill -9 "$pid" 2>/dev/null || true; done
      ip netns del "kes-$n" 2>/dev/null || true
    done
    rm -rf "$RUN"
    echo "netlab down"
    ;;
  *)
    sed -n '2,30p' "$0"
    exit 2
    ;;
esac
