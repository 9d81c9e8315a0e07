-- Reference data: schools, grades, semesters, classes, courses and the
-- classification tree. Lectern reads these; only ct_jg_class (radio
-- settings) and ct_jg_student (pod fields) are written by it.

create sequence if not exists seq_ct_jg_school;
create table if not exists ct_jg_school (
    id         bigint primary key default nextval('seq_ct_jg_school'),
    schoolname varchar(200) not null,
    orgid      bigint,
    datalevel  integer not null default 0
);

create sequence if not exists seq_ct_jg_grade;
create table if not exists ct_jg_grade (
    id        bigint primary key default nextval('seq_ct_jg_grade'),
    gradename varchar(100) not null,
    gradecode varchar(20),
    schoolid  bigint,
    datalevel integer not null default 0
);

create sequence if not exists seq_ct_jg_semester;
create table if not exists ct_jg_semester (
    id        bigint primary key default nextval('seq_ct_jg_semester'),
    termcode  varchar(20),
    termname  varchar(100),
    schoolid  bigint,
    begindate timestamp,
    enddate   timestamp,
    datalevel integer not null default 0
);

-- podaddrid is the school id, ':' and the six hexadecimal digits of the
-- radio address; two live classes never share one (their pods would answer
-- both receivers).
create sequence if not exists seq_ct_jg_class;
create table if not exists ct_jg_class (
    id           bigint primary key default nextval('seq_ct_jg_class'),
    schoolid     bigint,
    gradeid      bigint,
    semesterid   bigint,
    classname    varchar(100),
    classno      varchar(50),
    classmaste   varchar(100),
    classorder   integer,
    podchannelno integer,
    podaddress   varchar(20),
    podaddrid    varchar(100),
    datalevel    integer not null default 0
);
create unique index if not exists ct_jg_class_podaddrid_uk
    on ct_jg_class (podaddrid) where datalevel = 0 and podaddrid is not null;

create sequence if not exists seq_ct_jg_student;
create table if not exists ct_jg_student (
    id         bigint primary key default nextval('seq_ct_jg_student'),
    classid    bigint,
    name       varchar(100),
    podno      integer,
    podstatus  varchar(100),
    seatno     integer,
    studentno  varchar(50),
    ctuserid   bigint,
    datalevel  integer not null default 0
);
create index if not exists ct_jg_student_classid_ix on ct_jg_student (classid);

create sequence if not exists seq_ct_jg_courseman;
create table if not exists ct_jg_courseman (
    id        bigint primary key default nextval('seq_ct_jg_courseman'),
    name      varchar(100) not null,
    orderno   integer,
    datalevel integer not null default 0
);

create sequence if not exists seq_ct_jg_courseset;
create table if not exists ct_jg_courseset (
    id        bigint primary key default nextval('seq_ct_jg_courseset'),
    courseid  bigint,
    gradeid   bigint,
    textbook  varchar(200),
    datalevel integer not null default 0
);

-- teacherid is a ct_jg_user id (not a 工作人员编号).
create sequence if not exists seq_ct_jg_courseplan;
create table if not exists ct_jg_courseplan (
    id          bigint primary key default nextval('seq_ct_jg_courseplan'),
    teacherid   bigint,
    classid     bigint,
    coursesetid bigint,
    semesterid  bigint,
    datalevel   integer not null default 0
);
create index if not exists ct_jg_courseplan_teacher_ix on ct_jg_courseplan (teacherid);

create sequence if not exists seq_ct_jg_gbcode;
create table if not exists ct_jg_gbcode (
    id        bigint primary key default nextval('seq_ct_jg_gbcode'),
    typecode  varchar(50) not null,
    code      varchar(50),
    name      varchar(200) not null,
    orderno   integer,
    datalevel integer not null default 0
);
create index if not exists ct_jg_gbcode_type_ix on ct_jg_gbcode (typecode, code);

-- Classification tree. stylecode: 'KM' subject, 'BB' edition, 'NJ' grade,
-- 'DY' teaching unit, 'TX' question type. Library trees hang below a
-- subject: KM -> BB (one or more levels) -> DY.
create sequence if not exists seq_ct_jg_questypeman;
create table if not exists ct_jg_questypeman (
    id         bigint primary key default nextval('seq_ct_jg_questypeman'),
    pid        bigint,
    name       varchar(200) not null,
    stylecode  varchar(20),
    orderno    integer,
    relainfo   varchar(2000),
    sharemode  integer,
    creator    bigint,
    createdate timestamp default localtimestamp,
    datalevel  integer not null default 0
);
create index if not exists ct_jg_questypeman_pid_ix on ct_jg_questypeman (pid);
create index if not exists ct_jg_questypeman_style_ix on ct_jg_questypeman (stylecode);

-- Which question types (rquestypeid, 'TX') a subject (mquestypeid, 'KM') offers.
create sequence if not exists seq_ct_jg_questypeinrela;
create table if not exists ct_jg_questypeinrela (
    id          bigint primary key default nextval('seq_ct_jg_questypeinrela'),
    mquestypeid bigint not null,
    rquestypeid bigint not null,
    datalevel   integer not null default 0
);
create index if not exists ct_jg_questypeinrela_m_ix on ct_jg_questypeinrela (mquestypeid);

-- Where a library question sits in the classification tree.
create sequence if not exists seq_ct_jg_quesandtypes;
create table if not exists ct_jg_quesandtypes (
    id         bigint primary key default nextval('seq_ct_jg_quesandtypes'),
    quesid     bigint not null,
    questypeid bigint not null,
    datalevel  integer not null default 0
);
create index if not exists ct_jg_quesandtypes_ques_ix on ct_jg_quesandtypes (quesid);
