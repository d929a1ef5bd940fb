# Bash completion for orvane-cli: commands, their options, settings files.
_orvane_cli()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    local commands="info csv convert devices play png pdf"
    local caps="--resolution --max-samples --min-clock"

    if ((COMP_CWORD == 1)); then
        COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
        return
    fi

    local command=${COMP_WORDS[1]} options= operands=
    case $command in
        info) options="$caps" operands=ini ;;
        csv) options="--channel $caps" operands="ini csv" ;;
        convert) operands="ini ini" ;;
        devices) options= ;;
        play) options="--device --index --seconds" operands=ini ;;
        png) options="--size $caps" operands="ini png" ;;
        pdf) options="--lang $caps" operands="ini pdf" ;;
        *) return ;;
    esac

    # The value of an option.
    case $prev in
        --lang)
            COMPREPLY=($(compgen -W "en ja" -- "$cur"))
            return ;;
        --device)
            local IFS=$'\n' names
            names=$(orvane-cli devices 2>/dev/null | cut -d' ' -f1)
            COMPREPLY=($(compgen -W "$names" -- "$cur"))
            return ;;
        --channel | --index | --seconds | --size | --resolution | --max-samples | --min-clock)
            return ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options --help" -- "$cur"))
        return
    fi
    [ -z "$operands" ] && return

    # The settings file comes first, then the output file of the command's
    # kind; the operands given so far tell which one is next.
    local i word count=0 after_dashdash=
    for ((i = 2; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ -z $after_dashdash && $word == -- ]]; then
            after_dashdash=1
        elif [[ -z $after_dashdash && $word == -* ]]; then
            [[ $word != *=* && " $options " == *" $word "* ]] && ((i++))
        else
            ((count++))
        fi
    done
    local kinds=($operands)
    ((count >= ${#kinds[@]})) && return
    local kind=${kinds[count]}

    local IFS=$'\n'
    compopt -o filenames 2>/dev/null
    COMPREPLY=($(compgen -d -- "$cur") $(compgen -f -X "!*.$kind" -- "$cur"))
}
complete -F _orvane_cli orvane-cli
