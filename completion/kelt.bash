# Bash completion for kelt: its options, the directories of -o, and as
# paths the directories and the .c and .h files.
_kelt() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local options='-b -c -d -e -ea -er -f -g -j -k -kc -ks -l -m -o -p -t -tf -ts -v -w -x
                 -- --help --version'
  local i
  for ((i = 1; i < COMP_CWORD; i++)); do
    [ "${COMP_WORDS[i]}" = "--" ] && options=
  done
  if [ -n "$options" ] && [[ $cur == -o?* ]]; then
    compopt -o nospace
    mapfile -t COMPREPLY < <(compgen -d -S / -P -o -- "${cur#-o}")
  elif [ -n "$options" ] && [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
  else
    compopt -o filenames
    mapfile -t COMPREPLY < <(compgen -d -- "$cur"; compgen -f -X '!*.[ch]' -- "$cur")
  fi
}
complete -F _kelt kelt
