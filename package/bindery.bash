# Bash completion for bindery: its commands, their options, the values an
# option takes (the targets from the runtimes installed beside the tool), and
# files where a manuscript, a book or an output goes. It needs no helper of
# the bash-completion package, so sourcing this file alone is enough.

_bindery_targets() {
  # `bindery --help` lists the targets whose runtimes are installed, each on
  # a line of its own under "Targets".
  "${1:-bindery}" --help 2>/dev/null |
    sed -n '/^Targets/,$ s/^  \([a-z0-9_-]*\)\( (the default)\)\{0,1\}$/\1/p'
}

_bindery_files() {  # the files and directories that start with the word
  local IFS=$'\n'
  compopt -o filenames 2>/dev/null
  COMPREPLY+=($(compgen -f -- "$1"))
}

_bindery() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  COMPREPLY=()
  # Bash splits "--layout=large" at the "=" (COMP_WORDBREAKS): the word
  # before "=" is the option, and the value is completed after it.
  local option=$prev
  if [ "$cur" = "=" ]; then
    option=$prev cur=""
  elif [ "$prev" = "=" ] && [ "$COMP_CWORD" -ge 2 ]; then
    option=${COMP_WORDS[COMP_CWORD - 2]}
  fi

  if [ "$COMP_CWORD" -eq 1 ]; then
    COMPREPLY=($(compgen -W "build check text info read help --help --version" -- "$cur"))
    return
  fi
  local command=${COMP_WORDS[1]}
  case $command in
    build | check)
      case $option in
        -o | --output | --runtime)
          _bindery_files "$cur"
          return ;;
        --target)
          COMPREPLY=($(compgen -W "$(_bindery_targets "${COMP_WORDS[0]}")" -- "$cur"))
          return ;;
        --layout)
          COMPREPLY=($(compgen -W "classic large unicode" -- "$cur"))
          return ;;
        --unknown)
          COMPREPLY=($(compgen -W "error replace" -- "$cur"))
          return ;;
        --title | --margin | --width | --section-level | --sections)
          return ;;  # a value of the author's own
      esac
      if [[ $cur == -* ]]; then
        local options="--target --runtime --title --margin --width --section-level --sections --keep-lines
                       --layout --unknown= --help"
        [ "$command" = build ] && options+=" -o --output"
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        # "--unknown=" takes its value after the "=", with no space between.
        [[ ${COMPREPLY[*]} == --unknown= ]] && compopt -o nospace 2>/dev/null
        return
      fi
      _bindery_files "$cur" ;;
    text)
      if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "--stored" -- "$cur"))
      else
        _bindery_files "$cur"
      fi ;;
    info)
      _bindery_files "$cur" ;;
    read)
      # A manuscript or a book (or --last, the last one read), then a colour scheme.
      if [ "$COMP_CWORD" -eq 2 ]; then
        if [[ "$cur" == -* ]]; then
          COMPREPLY=($(compgen -W "--last" -- "$cur"))
        else
          _bindery_files "$cur"
        fi
      elif [ "$COMP_CWORD" -eq 3 ]; then
        COMPREPLY=($(compgen -W "$(seq 0 18)" -- "$cur"))
      fi ;;
  esac
}

complete -F _bindery bindery
