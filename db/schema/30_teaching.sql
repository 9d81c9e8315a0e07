-- Teaching data written by Lectern: sheets, questions, activities, answers,
-- the question library, knowledge-point relations, student groups and
-- teaching resources. Rows are never deleted: datalevel -1 marks a deleted row.

create sequence if not exists seq_ct_jg_q8examsheet;
create table if not exists ct_jg_q8examsheet (
    id              bigint primary key default nextval('seq_ct_jg_q8examsheet'),
    title           varchar(2000),
    sheetcode       varchar(100),
    typename        varchar(100),
    coursename      varchar(100),
    sectionname     varchar(400),
    gradename       varchar(100),
    schoolname      varchar(200),
    sharemode       integer,
    quescount       integer,
    quesperscreen   integer,
    quesscore       double precision,
    deftimelimit    integer,
    comments        text,
    displaytemplate text,
    orgid           bigint,
    creator         bigint,
    creatorname     varchar(100),
    createdate      timestamp default localtimestamp,
    ressetid        bigint,
    datalevel       integer not null default 0
);
create index if not exists ct_jg_q8examsheet_creator_ix on ct_jg_q8examsheet (creator);
create index if not exists ct_jg_q8examsheet_code_ix on ct_jg_q8examsheet (sheetcode);

create sequence if not exists seq_ct_jg_q8examquesgroup;
create table if not exists ct_jg_q8examquesgroup (
    id           bigint primary key default nextval('seq_ct_jg_q8examquesgroup'),
    examsheetid  bigint,
    gno          integer,
    groupcaption varchar(400),
    quesscore    double precision,
    deftimelimit integer,
    creator      bigint,
    createdate   timestamp default localtimestamp,
    datalevel    integer not null default 0
);
create index if not exists ct_jg_q8examquesgroup_sheet_ix on ct_jg_q8examquesgroup (examsheetid);

-- content, answercontent and answerana hold the client's text bytes as sent.
create sequence if not exists seq_ct_jg_q8examques;
create table if not exists ct_jg_q8examques (
    id             bigint primary key default nextval('seq_ct_jg_q8examques'),
    examsheetid    bigint,
    questiontype   integer,
    qno            integer,
    title          varchar(2000),
    content        bytea,
    content_bk     text,
    coursename     varchar(100),
    score          double precision,
    candidatea     varchar(2000),
    candidateb     varchar(2000),
    candidatec     varchar(2000),
    candidated     varchar(2000),
    candidatee     varchar(2000),
    candidatef     varchar(2000),
    bak_answer_num integer,
    answer         varchar(2000),
    answercontent  bytea,
    answerana      bytea,
    timelimit      integer,
    selected       integer,
    keyword        varchar(400),
    tags           varchar(400),
    difficultlevel integer,
    memo           varchar(2000),
    queslibsrcid   bigint,
    quesanswsrcid  bigint,
    orgid          bigint,
    creator        bigint,
    createdate     timestamp default localtimestamp,
    ismain         integer,
    pid            bigint,
    groupid        bigint,
    groupname      varchar(400),
    quescategoryid bigint,
    updatestatus   integer,
    kpoints        varchar(2000),
    origin         varchar(400),
    sectionid      bigint,
    code           varchar(100),
    displaystyle   varchar(100),
    datalevel      integer not null default 0
);
create index if not exists ct_jg_q8examques_sheet_ix on ct_jg_q8examques (examsheetid);
create index if not exists ct_jg_q8examques_pid_ix on ct_jg_q8examques (pid);

-- Attachments of sheet questions; wfinstid is the question id.
create sequence if not exists seq_ct_jg_q8examques_att;
create table if not exists ct_jg_q8examques_att (
    ct_jg_q8examques_attid bigint primary key default nextval('seq_ct_jg_q8examques_att'),
    wfinstid   bigint not null,
    filename   varchar(400),
    filesize   bigint,
    fileblob   bytea,
    creator    bigint,
    createdate timestamp default localtimestamp,
    datalevel  integer not null default 0
);
create index if not exists ct_jg_q8examques_att_ques_ix on ct_jg_q8examques_att (wfinstid);

-- Activities. memo is the activity's GUID across every copy of the data; the
-- unique index is what stops an offline copy being uploaded twice.
create sequence if not exists seq_ct_jg_q8examtest;
create table if not exists ct_jg_q8examtest (
    id              bigint primary key default nextval('seq_ct_jg_q8examtest'),
    sheetid         bigint,
    classid         bigint,
    caption         varchar(400),
    typename        varchar(100),
    memo            varchar(400),
    currentquestion integer,
    orgid           bigint,
    creator         bigint,
    createdate      timestamp default localtimestamp,
    examstatus      integer,
    datalevel       integer not null default 0
);
create unique index if not exists ct_jg_q8examtest_memo_uk on ct_jg_q8examtest (memo);
create index if not exists ct_jg_q8examtest_sheet_ix on ct_jg_q8examtest (sheetid, classid);

create sequence if not exists seq_ct_jg_q8examansw;
create table if not exists ct_jg_q8examansw (
    id            bigint primary key default nextval('seq_ct_jg_q8examansw'),
    questionid    bigint,
    studentid     bigint,
    activetestid  bigint,
    answer        text,
    firstanstime  timestamp,
    lastanstime   timestamp,
    anscount      integer,
    isright       integer,
    score         double precision,
    memo          varchar(2000),
    orgid         bigint,
    creator       bigint,
    createdate    timestamp default localtimestamp,
    answercontent bytea,
    datalevel     integer not null default 0
);
create index if not exists ct_jg_q8examansw_test_ix on ct_jg_q8examansw (activetestid, questionid);

-- Per activity and question: how many students answered and how many were
-- right (kept by pkg_q8class for the portal's reports).
create sequence if not exists seq_ct_jg_q8examtestreinfo;
create table if not exists ct_jg_q8examtestreinfo (
    id         bigint primary key default nextval('seq_ct_jg_q8examtestreinfo'),
    examtestid bigint not null,
    questionid bigint not null,
    ansnum     integer not null default 0,
    rightnum   integer not null default 0,
    scoresum   double precision not null default 0,
    updatedate timestamp default localtimestamp,
    datalevel  integer not null default 0
);
create unique index if not exists ct_jg_q8examtestreinfo_uk
    on ct_jg_q8examtestreinfo (examtestid, questionid);

-- Question library.
create sequence if not exists seq_ct_jg_quesman;
create table if not exists ct_jg_quesman (
    id             bigint primary key default nextval('seq_ct_jg_quesman'),
    orderno        integer,
    title          varchar(2000),
    content        bytea,
    bak_answer1    varchar(2000),
    bak_answer2    varchar(2000),
    bak_answer3    varchar(2000),
    bak_answer4    varchar(2000),
    bak_answer5    varchar(2000),
    bak_answer6    varchar(2000),
    true_answer    varchar(2000),
    answercontent  bytea,
    answerana      bytea,
    diflevel       integer,
    keyword        varchar(400),
    tags           varchar(400),
    memo           varchar(2000),
    creator        bigint,
    createdate     timestamp default localtimestamp,
    questiontype   integer,
    pid            bigint,
    ismain         integer,
    updatestatus   integer,
    bak_answer_num integer,
    sharemode      integer,
    quescategoryid bigint,
    groupname      varchar(400),
    datalevel      integer not null default 0
);

-- Knowledge points of questions. targettype 1: library question, 2: sheet question.
create sequence if not exists seq_ct_jg_q8kprela;
create table if not exists ct_jg_q8kprela (
    id         bigint primary key default nextval('seq_ct_jg_q8kprela'),
    kpid       bigint,
    targetid   bigint,
    targettype integer,
    notes      varchar(2000),
    creator    bigint,
    createdate timestamp default localtimestamp,
    datalevel  integer not null default 0
);
create index if not exists ct_jg_q8kprela_target_ix on ct_jg_q8kprela (targetid, targettype);

-- Student groups: a root group (pid 0) per grouping with child groups below it.
create sequence if not exists seq_ct_jg_q8stugroup;
create table if not exists ct_jg_q8stugroup (
    id         bigint primary key default nextval('seq_ct_jg_q8stugroup'),
    pid        bigint,
    classid    bigint,
    caption    varchar(400),
    typename   varchar(100),
    memo       varchar(2000),
    orgid      bigint,
    creatorid  bigint,
    createdate timestamp default localtimestamp,
    datalevel  integer not null default 0
);
create index if not exists ct_jg_q8stugroup_class_ix on ct_jg_q8stugroup (classid, pid);

create sequence if not exists seq_ct_jg_q8stugrprel;
create table if not exists ct_jg_q8stugrprel (
    id          bigint primary key default nextval('seq_ct_jg_q8stugrprel'),
    stuid       bigint,
    rootgroupid bigint,
    subgroupid  bigint,
    orgid       bigint,
    creatorid   bigint,
    createdate  timestamp default localtimestamp,
    datalevel   integer not null default 0
);
create index if not exists ct_jg_q8stugrprel_root_ix on ct_jg_q8stugrprel (rootgroupid);

-- Teaching resources (courseware) and their files; wfinstid is the resource id.
create sequence if not exists seq_ct_jg_q8teachres;
create table if not exists ct_jg_q8teachres (
    id         bigint primary key default nextval('seq_ct_jg_q8teachres'),
    title      varchar(400),
    coursename varchar(100),
    gradename  varchar(100),
    schoolname varchar(200),
    comments   text,
    orgid      bigint,
    creator    bigint,
    createdate timestamp default localtimestamp,
    datalevel  integer not null default 0
);

create sequence if not exists seq_ct_jg_q8teachres_att;
create table if not exists ct_jg_q8teachres_att (
    ct_jg_q8teachres_attid bigint primary key default nextval('seq_ct_jg_q8teachres_att'),
    wfinstid   bigint not null,
    filename   varchar(400),
    note       varchar(2000),
    filetype   varchar(20),
    filesize   bigint,
    fileblob   bytea,
    modifydate timestamp,
    creator    bigint,
    createdate timestamp default localtimestamp,
    datalevel  integer not null default 0
);
create index if not exists ct_jg_q8teachres_att_res_ix on ct_jg_q8teachres_att (wfinstid);
