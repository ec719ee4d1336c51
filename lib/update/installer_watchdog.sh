#!/bin/sh
# Hands the program over to its installer: waits for the program to end, checks the installer
# against its digest once more, runs it silently and starts the program again, installed or not.
# Then the installer and this script go; after a good install the log and the folder go too,
# after a failed one the log stays for reading.
# Arguments (never part of this text): program, program pid, installer, log file, ready file,
# installer sha256.
app=$1
pid=$2
installer=$3
logfile=$4
ready=$5
digest=$6

log() {
    printf '%s %s\n' "$(date '+%Y-%m-%dT%H:%M:%S.%N%z')" "$1" >> "$logfile" 2>/dev/null || true
}

log "watchdog started for app pid $pid"
if ! : > "$ready"; then
    log "cannot write ready file: $ready"
    exit 1
fi
waited=0
while kill -0 "$pid" 2>/dev/null && [ "$waited" -lt 600 ]; do
    sleep 0.1
    waited=$((waited + 1))
done
log "app closed; starting setup"
code=-1
actual=$(sha256sum -- "$installer" 2>/dev/null | cut -d ' ' -f 1)
if [ "$actual" = "$digest" ]; then
    sh -- "$installer" --silent >> "$logfile" 2>&1
    code=$?
else
    log "setup did not start: the installer does not match its digest"
fi
log "setup exit code $code"
rm -f -- "$ready"
if [ "$code" -eq 0 ]; then
    message="new version started"
else
    message="installed version started again"
fi
if "$app" > /dev/null 2>&1 & then
    log "$message"
else
    log "cannot start the app: $app"
fi
rm -f -- "$installer" "$0"
if [ "$code" -eq 0 ]; then
    rm -f -- "$logfile"
    rmdir -- "$(dirname -- "$installer")" 2>/dev/null || true
fi
