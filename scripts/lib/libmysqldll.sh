# MariaDB's client library (Connector/C) as a Windows DLL, built from Debian's
# source package `mariadb` (its libmariadb/ folder) with the mingw-w64
# toolchain, and cached outside the checkout by the source version:
#
#   libmysqldll ARCH     ARCH is x86_64 or i686; prints the cache folder, which
#                        holds bin/libmysql.dll and include/ (mysql.h and the
#                        headers generated with it)
#
# The source comes through a deb-src list and an apt state of this function's
# own in a temporary folder; the system's apt sources are never changed.
# The sign-in methods that Debian's Linux library loads as plugins are built
# into the DLL, with Connector/C's Windows crypto (BCrypt for the hashes and
# the RSA exchange, Schannel for TLS), so that the program signs in wherever
# the Linux build does without plugin DLLs beside it. The two methods that send
# the password as it is (mysql_clear_password, dialog) are left out.
# Sourced by scripts/test and scripts/demo.

# Raise when the way the DLL is built changes, so that older caches are not used.
LIBMYSQLDLL_RECIPE=3

libmysqldll_cache() {
  echo "${FENWRIGHT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/fenwright}"
}

libmysqldll() {
  local arch=$1 root cache work versions version dir
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
  cache=$(libmysqldll_cache)
  work=$(mktemp -d "${TMPDIR:-/tmp}/fenwright-libmysql.XXXXXX") || return 1
  mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/parts" "$work/src"
  cat >"$work/sources.list" <<'LIST'
deb-src http://deb.debian.org/debian bookworm main
deb-src http://deb.debian.org/debian bookworm-updates main
deb-src http://deb.debian.org/debian-security bookworm-security main
LIST
  local apt=(-o Dir::Etc::SourceList="$work/sources.list" -o Dir::Etc::SourceParts="$work/parts"
    -o Dir::State::Lists="$work/lists" -o Dir::Cache="$work/cache" -o Debug::NoLocking=1
    -o APT::Sandbox::User=root)
  if apt-get "${apt[@]}" update -qq >"$work/update.log" 2>&1; then
    versions=$(apt-cache "${apt[@]}" showsrc mariadb 2>/dev/null | sed -n 's/^Version: //p' | sort -rV -u)
  fi
  if [ -z "${versions:-}" ]; then
    # No package index to ask: the newest build already cached will do.
    dir=$(ls -d "$cache"/libmysql-*-r$LIBMYSQLDLL_RECIPE-"$arch" 2>/dev/null | sort -V | tail -n1)
    rm -rf "$work"
    if [ -n "$dir" ] && [ -f "$dir/bin/libmysql.dll" ]; then
      echo "$dir"
      return 0
    fi
    echo "libmysqldll: the source package index could not be read" >&2
    return 1
  fi
  for version in $versions; do
    dir="$cache/libmysql-${version#*:}-r$LIBMYSQLDLL_RECIPE-$arch"
    if [ -f "$dir/bin/libmysql.dll" ]; then
      rm -rf "$work"
      echo "$dir"
      return 0
    fi
  done
  # Newest first; a version whose files the mirror no longer serves is skipped.
  for version in $versions; do
    if (cd "$work/src" && apt-get "${apt[@]}" source --download-only "mariadb=$version" \
        >"$work/source.log" 2>&1); then
      break
    fi
    rm -f "$work"/src/*
    version=
  done
  if [ -z "$version" ]; then
    echo "libmysqldll: no version of the source package mariadb could be fetched" >&2
    cat "$work/source.log" >&2
    rm -rf "$work"
    return 1
  fi
  dir="$cache/libmysql-${version#*:}-r$LIBMYSQLDLL_RECIPE-$arch"
  local orig
  orig=$(ls "$work"/src/mariadb_*.orig.tar.gz | head -n1)
  tar xzf "$orig" -C "$work/src" --wildcards '*/libmariadb/*' || { rm -rf "$work"; return 1; }
  local srcdir
  srcdir=$(ls -d "$work"/src/*/libmariadb | head -n1)
  # A function with a variable argument list takes the caller's clean-up even
  # when it is declared __stdcall (MSVC ignores the keyword there); gcc calls
  # the two declarations conflicting, so the definition is brought in line
  # with the header's declaration.
  sed -i '/^struct st_mysql_client_plugin \* STDCALL$/{N;/\nmysql_load_plugin(.*\.\.\.)/s/ STDCALL\n/\n/}' \
    "$srcdir/libmariadb/ma_client_plugin.c.in"
  # The Windows hashes keep their algorithm handles until the library ends and
  # register the clean-up with _onexit, which is the library's own list under
  # Microsoft's run-time but the process's under mingw-w64's msvcrt.dll: there
  # it would run at the program's exit, into the library that FreeLibrary
  # unloaded before. atexit is the library's own list under both.
  sed -i -e '/^static void register_cleanup_onexit_once()$/i static void win_crypt_atexit(void) { win_crypt_onexit(); }' \
    -e 's/^    _onexit(win_crypt_onexit);$/    atexit(win_crypt_atexit);/' "$srcdir/libmariadb/secure/win_crypt.c"
  if grep -q '^ *_onexit(' "$srcdir/libmariadb/secure/win_crypt.c"; then
    echo "libmysqldll: the clean-up of the Windows hashes could not be moved to the library's own list" >&2
    rm -rf "$work"
    return 1
  fi
  if ! cmake -S "$srcdir" -B "$work/build" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/$arch-w64-mingw32.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DWITH_SSL=SCHANNEL -DWITH_UNIT_TESTS=OFF -DWITH_CURL=OFF \
      -DCLIENT_PLUGIN_CACHING_SHA2_PASSWORD=STATIC -DCLIENT_PLUGIN_SHA256_PASSWORD=STATIC \
      -DCLIENT_PLUGIN_CLIENT_ED25519=STATIC \
      -DCLIENT_PLUGIN_MYSQL_CLEAR_PASSWORD=OFF -DCLIENT_PLUGIN_DIALOG=OFF \
      >"$work/build.log" 2>&1 ||
    ! cmake --build "$work/build" -j "$(nproc)" --target libmariadb >>"$work/build.log" 2>&1; then
    echo "libmysqldll: building the DLL failed" >&2
    tail -n 30 "$work/build.log" >&2
    rm -rf "$work"
    return 1
  fi
  local stage="$dir.tmp.$$"
  rm -rf "$stage"
  mkdir -p "$stage/bin" "$stage/include"
  cp "$work/build/libmariadb/libmariadb.dll" "$stage/bin/libmysql.dll"
  cp -r "$srcdir"/include/. "$stage/include/"
  cp -r "$work/build/include"/. "$stage/include/"
  echo "$version" >"$stage/version"
  rm -rf "$dir"
  mv "$stage" "$dir"
  rm -rf "$work"
  echo "$dir"
}
