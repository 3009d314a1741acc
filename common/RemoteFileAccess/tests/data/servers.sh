#!/usr/bin/env bash
# Starts and stops the servers of the remote-file tests on 127.0.0.1, for a throwaway user.
#   servers.sh start DIR   makes a user with a temporary home and a random password, an sshd on
#                          port 22 with a fresh RSA host key, a vsftpd on a free port (and one
#                          with passive mode off), and writes into DIR: user, password, home,
#                          ftp_port, ftp_active_port, and the servers' pids.
#   servers.sh stop DIR    stops the servers and removes the user and its home.
#   servers.sh rekey DIR   restarts the sshd with a new host key.
# Run as root inside a network namespace of its own (the caller unshares), so port 22 is free.
# Exits 77 when the machine cannot run the servers at all.
set -euo pipefail
command=$1
dir=$2

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}

wait_port() {
  for _ in $(seq 1 100); do
    if python3 -c "import socket,sys; s=socket.socket(); s.settimeout(0.2); sys.exit(s.connect_ex(('127.0.0.1',$1)))" 2>/dev/null; then
      return 0
    fi
    sleep 0.1
  done
  echo "server on port $1 did not start" >&2
  return 1
}

start_sshd() {
  rm -f "$dir/ssh_host_rsa_key" "$dir/ssh_host_rsa_key.pub"
  ssh-keygen -q -t rsa -b 2048 -N '' -f "$dir/ssh_host_rsa_key"
  cat > "$dir/sshd_config" <<CONF
ListenAddress 127.0.0.1
Port 22
HostKey $dir/ssh_host_rsa_key
PidFile $dir/sshd.pid
PasswordAuthentication yes
KbdInteractiveAuthentication no
PubkeyAuthentication yes
UsePAM yes
AllowUsers $(cat "$dir/user")
Subsystem sftp internal-sftp
StrictModes no
CONF
  mkdir -p /run/sshd
  /usr/sbin/sshd -f "$dir/sshd_config" -E "$dir/sshd.log"
  wait_port 22
}

start_vsftpd() {  # name port pasv
  cat > "$dir/$1.conf" <<CONF
listen=YES
listen_address=127.0.0.1
listen_port=$2
anonymous_enable=NO
local_enable=YES
write_enable=YES
local_umask=022
file_open_mode=0644
pasv_enable=$3
port_enable=YES
pasv_address=127.0.0.1
pasv_min_port=40000
pasv_max_port=40100
connect_from_port_20=NO
seccomp_sandbox=NO
secure_chroot_dir=$dir/empty
pam_service_name=vsftpd
background=NO
xferlog_enable=NO
userlist_enable=NO
check_shell=NO
CONF
  mkdir -p "$dir/empty"
  /usr/sbin/vsftpd "$dir/$1.conf" > "$dir/$1.log" 2>&1 &
  echo $! > "$dir/$1.pid"
  wait_port "$2"
}

case $command in
  start)
    [ "$(id -u)" -eq 0 ] || { echo "servers need root (useradd, port 22)"; exit 77; }
    for tool in /usr/sbin/sshd /usr/sbin/vsftpd useradd chpasswd ssh-keygen; do
      command -v "$tool" >/dev/null || { echo "missing $tool"; exit 77; }
    done
    mkdir -p "$dir"
    user="tlv$(head -c 4 /dev/urandom | od -An -tx1 | tr -d ' \n')"
    home=$(mktemp -d /tmp/talvane-remote-home.XXXXXX)
    password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=' | head -c 20)
    useradd -M -d "$home" -s /bin/bash "$user"
    chown "$user:" "$home"
    chmod 0755 "$home"
    echo "$user:$password" | chpasswd
    echo "$user" > "$dir/user"
    echo "$password" > "$dir/password"
    chmod 0600 "$dir/password"
    echo "$home" > "$dir/home"
    # The oracle's key (sftp -b fetches the results with it).
    ssh-keygen -q -t rsa -b 2048 -N '' -f "$dir/oracle_key"
    mkdir -p "$home/.ssh"
    cp "$dir/oracle_key.pub" "$home/.ssh/authorized_keys"
    chown -R "$user:" "$home/.ssh"
    chmod 0700 "$home/.ssh"
    start_sshd
    port=$(free_port)
    start_vsftpd vsftpd "$port" YES
    echo "$port" > "$dir/ftp_port"
    port=$(free_port)
    start_vsftpd vsftpd_active "$port" NO
    echo "$port" > "$dir/ftp_active_port"
    ;;
  rekey)
    [ -f "$dir/sshd.pid" ] && kill "$(cat "$dir/sshd.pid")" 2>/dev/null || true
    for _ in $(seq 1 50); do [ -f "$dir/sshd.pid" ] && kill -0 "$(cat "$dir/sshd.pid")" 2>/dev/null || break; sleep 0.1; done
    start_sshd
    ;;
  stop)
    for pidfile in "$dir"/*.pid; do
      [ -f "$pidfile" ] || continue
      kill "$(cat "$pidfile")" 2>/dev/null || true
    done
    if [ -f "$dir/user" ]; then
      user=$(cat "$dir/user")
      for _ in $(seq 1 30); do userdel "$user" 2>/dev/null && break; sleep 0.1; done
    fi
    if [ -f "$dir/home" ]; then rm -rf "$(cat "$dir/home")"; fi
    ;;
esac
